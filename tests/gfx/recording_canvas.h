#pragma once
// A canvas that paints for real (so text measures as it would) and records its calls.

#include <string>
#include <vector>

#include "core/gfx/canvas.h"

namespace zim::test {

struct CanvasCall {
    enum Kind { Rectangle, Text, TextUpwards, Draw, Stretch } kind;
    QRect rect;  // rectangle (x1, y1, x2, y2 as left, top, right + 1, bottom + 1), clip, target
    int x = 0, y = 0;
    std::string text;
    bool brushClear = false;
    TColor brush = 0;
    TColor pen = 0;
    TColor fontColor = 0;
    TFontSpec font;
};

class RecordingCanvas : public ImageCanvas {
public:
    explicit RecordingCanvas(QImage& image) : ImageCanvas(image) {}

    std::vector<CanvasCall> calls;

    void rectangle(int x1, int y1, int x2, int y2) override {
        calls.push_back(make(CanvasCall::Rectangle, QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1))));
        ImageCanvas::rectangle(x1, y1, x2, y2);
    }
    void textRect(const QRect& clip, int x, int y, const std::string& text) override {
        auto c = make(CanvasCall::Text, clip);
        c.x = x, c.y = y, c.text = text;
        calls.push_back(c);
        ImageCanvas::textRect(clip, x, y, text);
    }
    void textOutUpwards(int x, int y, const std::string& text) override {
        auto c = make(CanvasCall::TextUpwards, {});
        c.x = x, c.y = y, c.text = text;
        calls.push_back(c);
        ImageCanvas::textOutUpwards(x, y, text);
    }
    // Every picture is drawn through draw(), so it is recorded.
    QImage* pixels() override { return nullptr; }
    void draw(int x, int y, const QImage& picture) override {
        auto c = make(CanvasCall::Draw, QRect(QPoint(x, y), picture.size()));
        calls.push_back(c);
        ImageCanvas::draw(x, y, picture);
    }
    void stretchDraw(const QRect& target, const QImage& picture) override {
        calls.push_back(make(CanvasCall::Stretch, target));
        ImageCanvas::stretchDraw(target, picture);
    }

    // The text calls whose text equals `text`.
    std::vector<CanvasCall> texts(const std::string& text) const {
        std::vector<CanvasCall> found;
        for (const auto& c : calls) {
            if (c.kind == CanvasCall::Text && c.text == text)
                found.push_back(c);
        }
        return found;
    }
    // The rectangle call whose top-left corner is (x, y).
    const CanvasCall* rectangleAt(int x, int y) const {
        for (const auto& c : calls) {
            if (c.kind == CanvasCall::Rectangle && c.rect.topLeft() == QPoint(x, y))
                return &c;
        }
        return nullptr;
    }

private:
    CanvasCall make(CanvasCall::Kind kind, QRect rect) const {
        CanvasCall c;
        c.kind = kind;
        c.rect = rect;
        c.brushClear = brushClear();
        c.brush = brushColor();
        c.pen = penColor();
        c.fontColor = font().color;
        c.font = font();
        return c;
    }
};

}  // namespace zim::test
