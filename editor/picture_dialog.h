#pragma once
// The picture open dialog of "Laden ...": Qt's own file dialog (the desktop's could not show
// our preview) with a preview of the selected picture beside the file list. The pictures are
// decoded by our own readers, as the wallpaper's are.

#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QSize>
#include <QString>

#include <memory>

class QWidget;

namespace zim {

// The picture of a file, scaled to fit the box with its proportions kept; a null image when
// the file is no picture that we can read. Chosen by the upper-cased extension as
// everywhere: ".BMP" a bitmap, ".PNG" PNG, anything else JPEG.
QImage PreviewOf(const QString& file, const QSize& box);

// Shows the preview of one file, or the text "Keine Vorschau".
class TzimPicturePreview : public QLabel {
    Q_OBJECT
public:
    explicit TzimPicturePreview(QWidget* parent = nullptr);
    void ShowFile(const QString& file);
    const QString& File() const { return file_; }

private:
    QString file_;
};

// The dialog, opened in `folder` with an empty file name and the picture types of
// PictureFileFilter().
std::unique_ptr<QFileDialog> MakePictureDialog(QWidget* parent, const QString& folder);

}  // namespace zim
