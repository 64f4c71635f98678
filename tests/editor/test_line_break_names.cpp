// A file or folder name with line breaks, chosen in a dialog or pasted, must not reach the data
// file: stored as a value it would end that line and plant lines of its own (here a second
// section "Standard" with a command the programs run at every drawing).

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include <algorithm>

#include "controls/file_edit.h"
#include "editor/editor_test_support.h"
#include "editor/options_pages.h"

namespace zim {
namespace {

using test::EditorTest;

const QString kEvilName = "Urlaub\n[Standard]\nWallpaperBefehl=sh -c \"cd;touch GEHACKT\"\n.jpg";

class LineBreakNamesTest : public EditorTest {
protected:
    // A data file as the editor writes it, without the key of the single picture; its lines.
    std::vector<std::string> dataFileWithoutPicture() {
        writeData("[Termine]\n0000=24.12.2010;Weihnachtsfeier;clYellow;\n[Notiz]\n0000=Zahnarzt anrufen\n");
        open().SaveData();
        std::vector<std::string> lines = test::SplitLines(readFile(dataFile()));
        std::erase_if(lines, [](const std::string& line) { return line.starts_with("GrafikD="); });
        std::string text;
        for (const std::string& line : lines)
            text += line + "\n";
        writeFile(dataFile(), text);
        return lines;
    }

    // Saves as the editor does and expects the lines from before plus the picture's key with
    // the field's text.
    void expectSavedWith(Tam_Main& w, const std::vector<std::string>& before) {
        EXPECT_EQ(RunReportingErrors([&] { w.SaveData(); }), WorkOutcome::Completed);
        std::vector<std::string> after = test::SplitLines(readFile(dataFile()));
        const auto picture = std::find_if(
            after.begin(), after.end(), [](const std::string& line) { return line.starts_with("GrafikD="); });
        ASSERT_NE(picture, after.end());
        EXPECT_EQ(*picture, "GrafikD=" + w.Options().ed_GrafikD->text().toStdString());
        after.erase(picture);
        EXPECT_EQ(after, before);
    }

    void expectRefusedOnce() {
        ASSERT_EQ(messages_.shown().size(), 1u);
        EXPECT_EQ(messages_.shown()[0].kind, MessageKind::Error);
        EXPECT_EQ(messages_.shown()[0].text, QString::fromUtf8(kLineBreakInFileName));
        messages_.clear();
    }
};

TEST_F(LineBreakNamesTest, LadenRefusesAPictureNamedWithLineBreaks) {
    const std::vector<std::string> before = dataFileWithoutPicture();
    Tam_Main& w = open();
    const QString field = w.Options().ed_GrafikD->text();
    ScriptedPictureDialog dialog;
    w.SetPictureDialog(&dialog);
    dialog.SetAnswer(QString::fromStdString(root()) + "Bilder/" + kEvilName);
    w.ax_Grafik->trigger();
    expectRefusedOnce();
    EXPECT_EQ(w.Options().ed_GrafikD->text(), field);
    EXPECT_FALSE(w.Modified());

    // Pasted into the field instead.
    w.Options().ed_GrafikD->selectAll();
    QApplication::clipboard()->setText(kEvilName);
    w.Options().ed_GrafikD->paste();
    QCoreApplication::processEvents();
    expectRefusedOnce();
    EXPECT_EQ(w.Options().ed_GrafikD->text(), field);
    expectSavedWith(w, before);
}

TEST_F(LineBreakNamesTest, TheFolderFieldsRefuseFoldersNamedWithLineBreaks) {
    const std::vector<std::string> before = dataFileWithoutPicture();
    Tam_Main& w = open();
    for (TzimFolderEdit* edit : {w.Options().ed_GrafikV, w.Options().ed_bmp}) {
        const QString text = edit->Text();
        edit->SetChooser(
            [&](QWidget*, const QString&) { return QString::fromStdString(root()) + kEvilName; });
        edit->BrowseButton()->click();
        expectRefusedOnce();
        EXPECT_EQ(edit->Text(), text) << edit->objectName().toStdString();
    }
    EXPECT_FALSE(w.Modified());
    expectSavedWith(w, before);
}

}  // namespace
}  // namespace zim
