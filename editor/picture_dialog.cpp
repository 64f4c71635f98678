/*
 * Builds the picture open dialog. MakePictureDialog creates a QFileDialog that is not the native
 * one, puts a TzimPicturePreview in a new column of its grid, and connects currentChanged to
 * ShowFile. Each file the user highlights is then decoded by PreviewOf and shown scaled into a
 * 200-pixel square, or as the text "Keine Vorschau" when it cannot be read.
 */
#include "editor/picture_dialog.h"

#include <QFileInfo>
#include <QGridLayout>

#include <exception>

#include "core/gfx/pictures.h"
#include "editor/editor_facades.h"

namespace zim {

namespace {

// Side of the square the preview is scaled into; the label itself is fixed 8 pixels larger on each
// axis.
constexpr int kPreviewSize = 200;

}  // namespace

QImage PreviewOf(const QString& file, const QSize& box) {
    const QFileInfo info(file);
    // Folders and paths that do not exist, which currentChanged also reports, give a null image
    // before any reader runs.
    if (!info.isFile())
        return {};
    const std::string path = file.toStdString();
    const QString extension = info.suffix().toUpper();
    QImage image;
    try {
        // Only BMP and PNG are told apart; any other extension, or none, goes to the JPEG reader,
        // and a reader that throws yields a null image.
        if (extension == QLatin1String("BMP"))
            LoadBmp(image, path);
        else if (extension == QLatin1String("PNG"))
            LoadPng(image, path, true);
        else
            LoadJpeg(image, path);
    } catch (const std::exception&) {
        // Anything that is not a picture simply has no preview.
        return {};
    }
    if (image.isNull())
        return {};
    // Only pictures larger than the box are scaled: 800×400 in a 200 box becomes 200×100, while
    // 120×80 keeps its own size.
    if (image.width() > box.width() || image.height() > box.height())
        image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

TzimPicturePreview::TzimPicturePreview(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("Vorschau"));
    setAlignment(Qt::AlignCenter);
    setFrameShape(QFrame::StyledPanel);
    setFixedSize(kPreviewSize + 8, kPreviewSize + 8);
    // Starts in the empty state, so the placeholder text shows before any file is highlighted.
    ShowFile(QString());
}

void TzimPicturePreview::ShowFile(const QString& file) {
    file_ = file;
    const QImage image = PreviewOf(file, QSize(kPreviewSize, kPreviewSize));
    if (image.isNull()) {
        setPixmap(QPixmap());
        setText(QStringLiteral("Keine Vorschau"));
    } else {
        setText(QString());
        setPixmap(QPixmap::fromImage(image));
    }
}

std::unique_ptr<QFileDialog> MakePictureDialog(QWidget* parent, const QString& folder) {
    auto dialog = std::make_unique<QFileDialog>(parent, QStringLiteral("Hintergrundbild laden"), folder,
                                                PictureFileFilter());
    dialog->setObjectName(QStringLiteral("PictureDialog"));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setDirectory(folder);
    auto* preview = new TzimPicturePreview(dialog.get());
    // Qt's own dialog lays itself out on a grid; the preview takes a column of its own.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout()))
        grid->addWidget(preview, 1, grid->columnCount(), grid->rowCount() - 1, 1, Qt::AlignTop);
    // currentChanged passes the highlighted path, which ShowFile both previews and keeps for
    // File().
    QObject::connect(dialog.get(), &QFileDialog::currentChanged, preview, &TzimPicturePreview::ShowFile);
    // Room for the file list beside the preview.
    dialog->resize(dialog->sizeHint().expandedTo(QSize(760, 440)));
    return dialog;
}

}  // namespace zim
