/*
 * Implements the Canvas drawing calls on a QImage through one QPainter held for the canvas's
 * lifetime. Text is measured and drawn with QFontMetrics on the image and with fonts from
 * CanvasPixelFont, which sets pixel sizes. MakeCanvasImage gives its images 96 DPI. textRect and
 * textOutUpwards wrap their clip and transform in save and restore, so later calls find the
 * painter unchanged. StartLoadingFontConfiguration and LoadCanvasFont only prepare fontconfig and
 * the font caches before the first text.
 */
#include "core/gfx/canvas.h"

#include <QFontMetrics>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdlib>

#include "core/design.h"
#include "core/gfx/image_memory.h"
#include "core/gfx/qt_color.h"

namespace zim {

namespace {
constexpr int kScreenDpi = 96;
// 3780 dots per metre is 96 / 0.0254 = 3779.5, rounded.
constexpr int kDotsPerMeter96 = 3780;

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}
}  // namespace

QFont CanvasPixelFont(const TFontSpec& spec) {
    QFont f(Q(spec.name));
    // Windows turns points into an em height of round(points * 96 / 72) pixels.
    // Any int may come from a file: the size is cut to the range of a design font first.
    const int pixels = (std::abs(ClampFontSize(spec.size)) * kScreenDpi + 36) / 72;
    // For example, 10 points gives (960 + 36) / 72 = 13 pixels. A size of 0 gives 0, and
    // setPixelSize needs at least 1.
    f.setPixelSize(pixels > 0 ? pixels : 1);
    // The style bits follow kFontBold, kFontItalic, kFontUnderline and kFontStrikeOut.
    f.setBold(spec.style & 1);
    f.setItalic(spec.style & 2);
    f.setUnderline(spec.style & 4);
    f.setStrikeOut(spec.style & 8);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

QImage MakeCanvasImage(int width, int height, const QColor& fill) {
    // A width or height below 1 becomes 1.
    QImage image = NewLargeImage(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    image.setDotsPerMeterX(kDotsPerMeter96);
    image.setDotsPerMeterY(kDotsPerMeter96);
    image.fill(fill);
    return image;
}

std::future<void> StartLoadingFontConfiguration() {
    // The future returned by std::async waits in its destructor, so dropping it blocks until
    // FcInit returns.
    return std::async(std::launch::async, [] { FcInit(); });
}

void LoadCanvasFont(const TFontSpec& font) {
    QImage device = MakeCanvasImage(1, 1);
    // The height is discarded; asking for it makes Qt load the font.
    QFontMetrics(CanvasPixelFont(font), &device).height();
}

// image_ is declared before painter_, so the reference is bound before the QPainter opens it.
ImageCanvas::ImageCanvas(QImage& image) : image_(image), painter_(std::make_unique<QPainter>(&image_)) {
    painter_->setRenderHint(QPainter::Antialiasing, false);
    painter_->setRenderHint(QPainter::TextAntialiasing, true);
    // The painter starts with the default spec in font_.
    painter_->setFont(CanvasPixelFont(font_));
}

ImageCanvas::~ImageCanvas() = default;

void ImageCanvas::setFont(const TFontSpec& f) {
    // The base class keeps the spec, whose colour textRect and textOutUpwards use.
    Canvas::setFont(f);
    painter_->setFont(CanvasPixelFont(f));
}

void ImageCanvas::rectangle(int x1, int y1, int x2, int y2) {
    if (x2 <= x1 || y2 <= y1)
        return;
    if (!brushClear_)
        painter_->fillRect(QRect(x1, y1, x2 - x1, y2 - y1), QColorOf(brush_));
    // A width-0 pen draws one pixel, and drawRect with size w - 1 outlines x1 to x2 - 1. For
    // example, x1 0 and x2 10 outline columns 0 to 9.
    painter_->setPen(QPen(QColorOf(pen_), 0));
    painter_->setBrush(Qt::NoBrush);
    painter_->drawRect(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
}

// The full line height of the font, whatever the text, as the Windows text height is.
int ImageCanvas::textHeight(const std::string&) {
    return QFontMetrics(painter_->font(), &image_).height();
}

int ImageCanvas::textWidth(const std::string& text) {
    return QFontMetrics(painter_->font(), &image_).horizontalAdvance(Q(text));
}

std::string ImageCanvas::elidedText(const std::string& text, int width) {
    const QFontMetrics fm(painter_->font(), &image_);
    const QString t = Q(text);
    // A text that fits comes back as given, without a trip through QString.
    if (fm.horizontalAdvance(t) <= width)
        return text;
    const QString elided = fm.elidedText(t, Qt::ElideRight, std::max(width, 0));
    // Qt gives the first character with "…" even where that does not fit; the cell's clip
    // would cut it again, on both sides.
    if (fm.horizontalAdvance(elided) > width)
        return {};
    return elided.toStdString();
}

void ImageCanvas::textRect(const QRect& clip, int x, int y, const std::string& text) {
    if (clip.isEmpty())
        return;
    painter_->save();
    painter_->setClipRect(clip);
    if (!brushClear_)
        painter_->fillRect(clip, QColorOf(brush_));
    painter_->setPen(QColorOf(font_.color));
    const QFontMetrics fm(painter_->font(), &image_);
    // y is the top of the text; the baseline lies one ascent lower.
    painter_->drawText(QPoint(x, y + fm.ascent()), Q(text));
    painter_->restore();
}

void ImageCanvas::textOutUpwards(int x, int y, const std::string& text) {
    painter_->save();
    painter_->translate(x, y);
    // The rotation points the x axis upwards from (x, y), so the box and text below use rotated
    // coordinates.
    painter_->rotate(-90);
    const QFontMetrics fm(painter_->font(), &image_);
    const QString t = Q(text);
    if (!brushClear_)
        painter_->fillRect(QRect(0, 0, fm.horizontalAdvance(t), fm.height()), QColorOf(brush_));
    painter_->setPen(QColorOf(font_.color));
    painter_->drawText(QPoint(0, fm.ascent()), t);
    painter_->restore();
}

void ImageCanvas::draw(int x, int y, const QImage& picture) {
    painter_->drawImage(QPoint(x, y), picture);
}

QImage* ImageCanvas::pixels() {
    // Only RGB32 images are exposed; any other format returns null, so drawing goes through
    // draw().
    return image_.format() == QImage::Format_RGB32 ? &image_ : nullptr;
}

void ImageCanvas::stretchDraw(const QRect& target, const QImage& picture) {
    painter_->drawImage(target, picture);
}

}  // namespace zim
