#pragma once
// A page renderer that records what a report draws instead of drawing it. Its font has a
// fixed line height and a fixed width per character, so the positions of a report can be
// computed by hand.

#include <QImage>
#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "editor/page_renderer.h"

namespace zim::test {

class RecordingPageRenderer : public TPageRenderer {
public:
    struct Text {
        double x;  // left end of the baseline (for rotated text: where the text starts)
        double baseline;
        QString text;
        int rotation;
        double width;
    };
    struct Rect {
        TMmRect rect;
        std::optional<TColor> brush;
        TColor pen;
    };
    struct Picture {
        TMmRect rect;
        QSize size;
    };

    // A4 unless told otherwise; SetLandscape swaps the sides.
    RecordingPageRenderer(double lineHeight, double charWidth, double shortSide = 210, double longSide = 297)
        : lineHeight_(lineHeight), charWidth_(charWidth), shortSide_(shortSide), longSide_(longSide) {}

    void SetLandscape(bool landscape) override { landscape_ = landscape; }
    bool Landscape() const { return landscape_; }
    double PageWidth() const override { return landscape_ ? longSide_ : shortSide_; }
    double PageHeight() const override { return landscape_ ? shortSide_ : longSide_; }
    double LineHeight() const override { return lineHeight_; }
    double TextWidth(const QString& text) const override { return charWidth_ * text.size(); }

    std::vector<Text> texts;
    std::vector<Rect> rects;
    std::vector<Picture> pictures;
    std::vector<std::string> events;  // "begin", "end", "abort", "newPage"

    // The recorded texts equal to `text`, in drawing order.
    std::vector<Text> textsEqual(const QString& text) const {
        std::vector<Text> found;
        for (const Text& t : texts) {
            if (t.text == text)
                found.push_back(t);
        }
        return found;
    }

protected:
    void drawText(double x, double baseline, const QString& text) override {
        texts.push_back({x, baseline, text, Font().rotation, TextWidth(text)});
    }
    void drawRectangle(const TMmRect& rect) override { rects.push_back({rect, Brush(), PenColor()}); }
    void drawPicture(const TMmRect& rect, const QImage& picture) override {
        pictures.push_back({rect, picture.size()});
    }
    void begin() override { events.push_back("begin"); }
    void end() override { events.push_back("end"); }
    void abort() override { events.push_back("abort"); }
    void newPage() override { events.push_back("newPage"); }

private:
    double lineHeight_;
    double charWidth_;
    double shortSide_;
    double longSide_;
    bool landscape_ = false;
};

}  // namespace zim::test
