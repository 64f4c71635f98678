/*
 * Implements the picture control and the fitting routine. TzimImage keeps a picture and two flags,
 * stretch and auto-size; paintEvent draws with the same stretch flag that PicturePoint uses to map
 * a control point back to a picture pixel, so clicks and drawing agree. FitImage drives the
 * control from outside: it takes it out of the parent's layout, switches stretching on and sets
 * its geometry itself. SetWallpaper only forwards to the production's installer.
 */
#include "editor/graphics.h"

#include <QLayout>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "core/gfx/producer.h"

namespace zim {

TzimImage::TzimImage(QWidget* parent) : QWidget(parent) {}

void TzimImage::SetPicture(const QImage& picture) {
    picture_ = picture;
    // Auto-size follows every new picture; a null picture leaves the control's size as it is.
    if (autoSize_ && !picture_.isNull())
        resize(picture_.size());
    update();
}

void TzimImage::SetStretch(bool stretch) {
    stretch_ = stretch;
    update();
}

void TzimImage::SetAutoSize(bool autoSize) {
    autoSize_ = autoSize;
    // Switching auto-size on resizes at once to the picture already held.
    if (autoSize_ && !picture_.isNull())
        resize(picture_.size());
}

std::optional<QPoint> TzimImage::PicturePoint(const QPoint& pos) const {
    if (picture_.isNull() || !rect().contains(pos))
        return std::nullopt;
    QPoint p = pos;
    if (stretch_) {
        // Integer arithmetic: pixel column c of the control shows the picture's columns
        // c * w / width up to the next control column.
        p = QPoint(static_cast<int>(static_cast<qint64>(pos.x()) * picture_.width() / width()),
                   static_cast<int>(static_cast<qint64>(pos.y()) * picture_.height() / height()));
    }
    // Only matters unstretched, where the control can be larger than the picture: a 100x50 picture
    // in a 200x200 control gives nothing for (150, 10).
    if (!picture_.rect().contains(p))
        return std::nullopt;
    return p;
}

void TzimImage::paintEvent(QPaintEvent*) {
    if (picture_.isNull())
        return;
    QPainter painter(this);
    if (stretch_) {
        // Smooth scaling only when stretched; the natural size is drawn pixel for pixel.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(rect(), picture_);
    } else {
        painter.drawImage(0, 0, picture_);
    }
}

void TzimImage::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    // Qt sends the release to the control that saw the press, also when the mouse has left it.
    if (rect().contains(pos))
        emit OnMouseUp(pos);
    QWidget::mouseReleaseEvent(event);
}

void FitImage(TzimImage* image, int margin) {
    if (!image || image->Picture().isNull())
        return;
    QWidget* parent = image->parentWidget();
    // Out of the layout, or the layout would move the control again over the geometry set below.
    if (parent && parent->layout())
        parent->layout()->removeWidget(image);
    image->SetAutoSize(false);
    image->SetStretch(false);
    const QSize picture = image->Picture().size();
    // A picture without width or height, or no parent, leaves the control unstretched where it is.
    if (picture.width() == 0 || picture.height() == 0 || !parent)
        return;
    image->SetStretch(true);
    const QRect client = parent->contentsRect();
    const double W = client.width() - 2 * margin;
    const double H = client.height() - 2 * margin;
    if (W <= 0 || H <= 0) {
        image->setGeometry(margin, margin, 0, 0);
        return;
    }
    const double w = picture.width();
    const double h = picture.height();
    double fittedWidth, fittedHeight;
    // Wider than the area's ratio: the width binds. A 400x100 picture in W = H = 200 gets 200x50;
    // otherwise the height binds.
    if (w / h >= W / H) {
        fittedWidth = W;
        fittedHeight = h / (w / W);
    } else {
        fittedWidth = w / (h / H);
        fittedHeight = H;
    }
    const int width = static_cast<int>(std::min(W, fittedWidth));
    const int height = static_cast<int>(std::min(H, fittedHeight));
    // Centred on the free axis: with margin 10 and H = 200, a height of 50 gives top (200 + 20 -
    // 50) / 2 = 85, while the bound axis starts at the margin.
    const int top = height == static_cast<int>(H) ? margin : static_cast<int>((H + 2 * margin - height) / 2);
    const int left = width == static_cast<int>(W) ? margin : static_cast<int>((W + 2 * margin - width) / 2);
    image->setGeometry(client.left() + left, client.top() + top, width, height);
}

void SetWallpaper(const std::string& file, bool tile, const std::string& userCommand) {
    InstallWallpaperWithPngCopy(file, tile, userCommand);
}

}  // namespace zim
