#pragma once
// The drawing surface of the painter: a small canvas with the semantics of a Windows device
// context that the calendar relies on (pen and brush, rectangles drawn with pen and brush,
// clipped opaque text, text rotated by 90 degrees, measuring, picture copies).
// ImageCanvas paints onto a QImage; tests use a recording canvas on top of it.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRect>

#include <future>
#include <memory>
#include <string>

#include "core/colors.h"
#include "core/fonts.h"

namespace zim {

// The canvas font of a font spec, sized in pixels: point sizes convert at 96 DPI, as on the
// Windows screen, whatever the resolution of the image. Widgets take WidgetPointFont instead.
QFont CanvasPixelFont(const TFontSpec& font);

class Canvas {
public:
    virtual ~Canvas() = default;

    void setPenColor(TColor c) { pen_ = c; }
    TColor penColor() const { return pen_; }
    void setBrushSolid(TColor c) {
        brush_ = c;
        brushClear_ = false;
    }
    void setBrushClear() { brushClear_ = true; }
    bool brushClear() const { return brushClear_; }
    TColor brushColor() const { return brush_; }

    // The font includes its colour, the colour of all text.
    virtual void setFont(const TFontSpec& f) { font_ = f; }
    const TFontSpec& font() const { return font_; }
    void setFontColor(TColor c) {
        TFontSpec f = font_;
        f.color = c;
        setFont(f);
    }

    // Outline with the pen from (x1, y1) to (x2 - 1, y2 - 1); the inside filled with a solid brush.
    virtual void rectangle(int x1, int y1, int x2, int y2) = 0;
    virtual int textHeight(const std::string& text) = 0;
    virtual int textWidth(const std::string& text) = 0;
    // The text shortened at its end with "…" so that it is at most `width` pixels wide; a text
    // that fits is returned as it is, and an empty text when not even "…" fits.
    virtual std::string elidedText(const std::string& text, int width) = 0;
    // Text with its top-left corner at (x, y), clipped to clip; a solid brush fills clip first.
    virtual void textRect(const QRect& clip, int x, int y, const std::string& text) = 0;
    // Text that reads upwards from (x, y); a solid brush fills the text's box first.
    virtual void textOutUpwards(int x, int y, const std::string& text) = 0;
    // Unscaled copy with the top-left corner at (x, y).
    virtual void draw(int x, int y, const QImage& picture) = 0;
    // Copy stretched into the rectangle (right and bottom exclusive).
    virtual void stretchDraw(const QRect& target, const QImage& picture) = 0;
    // The RGB32 pixels the canvas paints on, for a picture decoder to write into directly
    // (saving an image and its copy); null where drawing must go through draw().
    virtual QImage* pixels() { return nullptr; }

protected:
    TColor pen_ = 0;
    TColor brush_ = 0xFFFFFF;
    bool brushClear_ = false;
    TFontSpec font_;
};

class ImageCanvas : public Canvas {
public:
    // Paints on the image, which must outlive the canvas.
    explicit ImageCanvas(QImage& image);
    ~ImageCanvas() override;

    void setFont(const TFontSpec& f) override;
    void rectangle(int x1, int y1, int x2, int y2) override;
    int textHeight(const std::string& text) override;
    int textWidth(const std::string& text) override;
    std::string elidedText(const std::string& text, int width) override;
    void textRect(const QRect& clip, int x, int y, const std::string& text) override;
    void textOutUpwards(int x, int y, const std::string& text) override;
    void draw(int x, int y, const QImage& picture) override;
    void stretchDraw(const QRect& target, const QImage& picture) override;
    QImage* pixels() override;

private:
    QImage& image_;
    std::unique_ptr<QPainter> painter_;
};

// Makes a wallpaper-sized image at 96 DPI, so fonts measure as on the Windows screen, filled
// with `fill`.
QImage MakeCanvasImage(int width, int height, const QColor& fill = Qt::white);

// Loads the font configuration and the font of the spec as an ImageCanvas would, so that the
// first text drawn does not wait for them.
void LoadCanvasFont(const TFontSpec& font);
// Reads the system's font configuration and font caches (fontconfig) on a second thread, which
// needs no application object and takes longer than decoding a wallpaper's picture. Wait for it
// before anything measures or draws text, or the text loads the configuration a second time.
std::future<void> StartLoadingFontConfiguration();

}  // namespace zim
