// The picture dialog of "Laden ...": where it opens, its empty file name and its preview.

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QTest>

#include <filesystem>
#include <string>
#include <vector>

#include "core/gfx/pictures.h"
#include "editor/editor_test_support.h"
#include "editor/picture_dialog.h"
#include "platform/folders.h"

namespace zim {
namespace {

namespace fs = std::filesystem;
using test::EditorTest;

TEST_F(EditorTest, PictureDialogOpensInTheFolderOfTheCurrentPicture) {
    const std::string holidays = root() + "Urlaub/";
    fs::create_directories(holidays);
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    WriteBmp(picture, holidays + "strand.bmp");
    struct Case {
        const char* what;
        std::string field;   // the text of ed_GrafikD before "Laden ..."
        std::string folder;  // where the dialog opens
    };
    // Only an existing picture leads to its own folder, given without the trailing slash. The
    // prompt text, a file that is missing and a bare folder path all fall back to
    // UserPicturesFolder().
    const std::vector<Case> cases = {
        {"an existing picture", holidays + "strand.bmp", holidays.substr(0, holidays.size() - 1)},
        {"the prompt", "(Bitte Hintergrundbild wählen...)", UserPicturesFolder()},
        {"a picture that is gone", holidays + "weg.bmp", UserPicturesFolder()},
        {"a folder", holidays, UserPicturesFolder()},
    };
    writeData("");
    Tam_Main& w = open();
    ScriptedPictureDialog dialog;
    w.SetPictureDialog(&dialog);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w.Options().ed_GrafikD->setText(QString::fromStdString(c.field));
        // std::nullopt makes the scripted dialog answer as if cancelled, so the field must keep
        // the case's text afterwards.
        dialog.SetAnswer(std::nullopt);
        // The call count is taken before each trigger, so each case checks for exactly one more
        // dialog call, whatever the earlier cases did.
        const int calls = dialog.calls;
        w.ax_Grafik->trigger();
        EXPECT_EQ(dialog.calls, calls + 1);
        EXPECT_EQ(dialog.lastFolder.toStdString(), c.folder);
        // Cancelled: the field keeps its text.
        EXPECT_EQ(w.Options().ed_GrafikD->text().toStdString(), c.field);
    }
    // Cancelling and falling back to the pictures folder must not show any message.
    EXPECT_TRUE(messages_.shown().empty());
}

TEST_F(EditorTest, PictureDialogHasAnEmptyFileNameAndPreviewsTheSelectedPicture) {
    const std::string folder = root() + "Bilder/";
    QImage wide(300, 100, QImage::Format_RGB32);
    wide.fill(qRgb(200, 30, 30));
    WriteBmp(wide, folder + "breit.bmp");
    QImage small(20, 40, QImage::Format_RGB32);
    small.fill(qRgb(30, 30, 200));
    WriteJpeg(small, folder + "klein.jpg");
    writeFile(folder + "kaputt.jpg", "kein JPEG");
    writeFile(folder + "notiz.txt", "Text");

    // The dialog is built directly here, without the editor window, so its own settings can be
    // checked.
    const auto dialog = MakePictureDialog(nullptr, QString::fromStdString(folder));
    EXPECT_EQ(dialog->directory().absolutePath().toStdString() + "/", folder);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    // The lookup only succeeds when the dialog is made of Qt widgets; the ASSERT stops the test if
    // the child is not there.
    auto* fileName = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(fileName, nullptr);
    EXPECT_TRUE(fileName->text().isEmpty());
    // Only the number of filters is compared: one per ";;"-separated entry of PictureFileFilter().
    EXPECT_EQ(dialog->nameFilters().size(), PictureFileFilter().split(QStringLiteral(";;")).size());

    auto* preview = dialog->findChild<TzimPicturePreview*>();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->text(), QStringLiteral("Keine Vorschau"));
    struct Case {
        const char* file;
        QSize size;  // of the preview picture; empty: "Keine Vorschau"
        QRgb colour;
    };
    // The 300×100 picture scaled to a width of 200 gives a height of 100 × 200 / 300 = 66.7, about
    // 67. The 20×40 picture stays as it is. "kaputt.jpg" holds no JPEG data and "notiz.txt" is
    // text, so neither may give a preview.
    const std::vector<Case> cases = {
        {"breit.bmp", QSize(200, 67), qRgb(200, 30, 30)},  // scaled down into the box
        {"klein.jpg", QSize(20, 40), qRgb(30, 30, 200)},   // small pictures keep their size
        {"kaputt.jpg", QSize(), 0},
        {"notiz.txt", QSize(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // What the dialog reports when the user selects a file in its list.
        emit dialog->currentChanged(QString::fromStdString(folder + c.file));
        // The preview records the selected path even when the file cannot be shown.
        EXPECT_EQ(preview->File().toStdString(), folder + c.file);
        const QPixmap shown = preview->pixmap();
        if (c.size.isEmpty()) {
            EXPECT_TRUE(shown.isNull());
            EXPECT_EQ(preview->text(), QStringLiteral("Keine Vorschau"));
        } else {
            ASSERT_FALSE(shown.isNull());
            EXPECT_NEAR(shown.width(), c.size.width(), 1);
            EXPECT_NEAR(shown.height(), c.size.height(), 1);
            // The middle pixel is compared with a tolerance of 12 in red and blue, which allows
            // for the lossy JPEG; green is not checked.
            const QRgb middle = shown.toImage().pixel(shown.width() / 2, shown.height() / 2);
            EXPECT_NEAR(qRed(middle), qRed(c.colour), 12);
            EXPECT_NEAR(qBlue(middle), qBlue(c.colour), 12);
        }
    }
}

}  // namespace
}  // namespace zim
