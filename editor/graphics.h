#pragma once
// The editor's small graphics routines: a picture control, fitting it into its parent with
// the aspect ratio kept, and installing a wallpaper file on the desktop.

#include <QImage>
#include <QPoint>
#include <QWidget>

#include <optional>
#include <string>

namespace zim {

// Shows a picture either at its natural size from the top-left corner or stretched over the
// whole control. With AutoSize the control takes the picture's size whenever it gets one.
class TzimImage : public QWidget {
    Q_OBJECT
public:
    explicit TzimImage(QWidget* parent = nullptr);

    const QImage& Picture() const { return picture_; }
    void SetPicture(const QImage& picture);
    bool Stretch() const { return stretch_; }
    void SetStretch(bool stretch);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool autoSize);

    // The picture's pixel under a point of the control, through the stretching when the
    // control stretches; nothing outside the picture.
    std::optional<QPoint> PicturePoint(const QPoint& pos) const;

signals:
    // A mouse button was released over the control, at `pos` in the control's coordinates.
    void OnMouseUp(QPoint pos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage picture_;
    bool stretch_ = false;
    bool autoSize_ = false;
};

// Sizes and centres the image inside its parent's client area, less `margin` on every side,
// so that the whole picture shows with its aspect ratio; small pictures are enlarged. Takes
// the image out of its parent's layout. Nothing without an image or a picture.
void FitImage(TzimImage* image, int margin);

// Installs the file as the desktop wallpaper exactly as a production does: the registry
// values, then the desktop's own tool, with a PNG copy for desktops that cannot show bitmaps.
// `userCommand` is the data file's "WallpaperBefehl", run instead of the desktop's tool.
void SetWallpaper(const std::string& file, bool tile, const std::string& userCommand = {});

}  // namespace zim
