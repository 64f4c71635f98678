// The autostart entry of the resident display program: the check box on the page "Optionen"
// writes and removes it, the editor's first start writes it once, the Exec line quotes what the
// desktop entry format asks to be quoted, and the entry passes desktop-file-validate.

#include "editor/autostart.h"

#include <QCheckBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <filesystem>
#include <string>
#include <vector>

#include "editor/editor_test_support.h"
#include "platform/folders.h"
#include "support/scoped_state.h"

namespace zim {
namespace {

namespace fs = std::filesystem;
using test::EditorTest;

class AutostartTest : public EditorTest {
protected:
    std::string entryPath() const { return config() + "autostart/zimWandblatt_Anzeigen.desktop"; }

    // The value of a key of the entry, "<fehlt>" without the key or the file.
    std::string entryValue(const std::string& key) const {
        for (const std::string& line : test::SplitLines(readFile(entryPath()))) {
            if (line.starts_with(key + "="))
                return line.substr(key.size() + 1);
        }
        return "<fehlt>";
    }

    static QCheckBox* box(Tam_Main& window) {
        return window.findChild<QCheckBox*>(QStringLiteral("cx_Autostart"));
    }

    // desktop-file-validate's complaints about the entry; empty when it is valid.
    void expectValidEntry() const {
        const QString validator = QStandardPaths::findExecutable(
            QStringLiteral("desktop-file-validate"), {QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
        ASSERT_FALSE(validator.isEmpty()) << "desktop-file-validate is not installed";
        QProcess process;
        process.start(validator, {QString::fromStdString(entryPath())});
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), 0);
        const std::string said =
            (process.readAllStandardOutput() + process.readAllStandardError()).toStdString();
        EXPECT_EQ(said, "");
    }
};

TEST_F(AutostartTest, TheBoxWritesAndRemovesTheEntryOfTheResidentMode) {
    writeData("");
    Tam_Main& window = open();
    QCheckBox* autostart = box(window);
    ASSERT_NE(autostart, nullptr);
    EXPECT_EQ(autostart->text().toStdString(), "Kalender beim Anmelden zeichnen und täglich aktualisieren");
    EXPECT_FALSE(autostart->isChecked());
    EXPECT_FALSE(fileExists(entryPath()));

    QTest::mouseClick(autostart, Qt::LeftButton, {}, QPoint(8, autostart->height() / 2));
    EXPECT_TRUE(autostart->isChecked());
    ASSERT_TRUE(fileExists(entryPath()));
    // The data file of the tests is not the default one, so the entry names it.
    const std::vector<std::string> command = AutostartCommand();
    ASSERT_EQ(command.size(), 3u);
    EXPECT_TRUE(command[0].ends_with("/zimWandblatt_Anzeigen")) << command[0];
    EXPECT_TRUE(fs::path(command[0]).is_absolute()) << command[0];
    EXPECT_EQ(command[1], "--bleiben");
    EXPECT_EQ(command[2], "/INIFILE=" + dataFile());
    EXPECT_EQ(entryValue("Exec"), DesktopExecLine(command));
    EXPECT_EQ(entryValue("Type"), "Application");
    EXPECT_EQ(entryValue("Comment[de]"), "Kalender beim Anmelden zeichnen und täglich aktualisieren");
    expectValidEntry();
    // Ticking the box is no change of the data file.
    EXPECT_FALSE(window.Modified());

    QTest::mouseClick(autostart, Qt::LeftButton, {}, QPoint(8, autostart->height() / 2));
    EXPECT_FALSE(autostart->isChecked());
    EXPECT_FALSE(fileExists(entryPath()));
    EXPECT_TRUE(shownTexts().empty());
}

TEST_F(AutostartTest, TheDefaultDataFileNeedsNoSwitch) {
    commandLine_.set(std::vector<std::string>{});
    const std::vector<std::string> command = AutostartCommand();
    ASSERT_EQ(command.size(), 2u);
    EXPECT_EQ(command[1], "--bleiben");
    ASSERT_TRUE(WriteAutostartEntry());
    EXPECT_EQ(entryValue("Exec"), DesktopExecLine(command));
    EXPECT_EQ(entryValue("Exec").find("/INIFILE="), std::string::npos);
}

TEST_F(AutostartTest, TheFirstStartWritesTheEntryOnceAndTheBoxShowsIt) {
    writeData("");
    EXPECT_TRUE(SetUpAutostartOnFirstStart());
    EXPECT_TRUE(fileExists(entryPath()));
    EXPECT_TRUE(box(open())->isChecked());

    // Removed by the user: later starts leave it removed.
    ASSERT_TRUE(RemoveAutostartEntry());
    EXPECT_FALSE(SetUpAutostartOnFirstStart());
    EXPECT_FALSE(fileExists(entryPath()));
    EXPECT_FALSE(box(open())->isChecked());
}

TEST_F(AutostartTest, AnEntryThatCannotBeWrittenIsReportedAndTheBoxStaysClear) {
    writeData("");
    // A file where the autostart folder belongs.
    writeFile(config() + "autostart", "kein Ordner");
    Tam_Main& window = open();
    QCheckBox* autostart = box(window);
    QTest::mouseClick(autostart, Qt::LeftButton, {}, QPoint(8, autostart->height() / 2));
    EXPECT_FALSE(autostart->isChecked());
    ASSERT_EQ(shownTexts().size(), 1u);
    EXPECT_EQ(shownTexts()[0].toStdString(),
              "Der Autostart-Eintrag konnte nicht geschrieben werden:\n" + entryPath());
}

TEST(DesktopExecLine, QuotesWhatTheDesktopEntryFormatReserves) {
    struct Case {
        std::vector<std::string> words;
        std::string line;
    };
    const Case cases[] = {
        {{"/usr/bin/zimWandblatt_Anzeigen", "--bleiben"}, "/usr/bin/zimWandblatt_Anzeigen --bleiben"},
        {{"zimWandblatt_Anzeigen", "--bleiben", "/INIFILE=/home/u/kalender.ini"},
         "zimWandblatt_Anzeigen --bleiben /INIFILE=/home/u/kalender.ini"},
        // A blank quotes the word.
        {{"/INIFILE=/home/u/Meine Daten/k.ini"}, "\"/INIFILE=/home/u/Meine Daten/k.ini\""},
        // Inside quotes ", `, $ and \ take a backslash, and the string value escapes each
        // backslash once more.
        {{"a\"b"}, "\"a\\\\\"b\""},
        {{"$HOME"}, "\"\\\\$HOME\""},
        {{"a\\b"}, "\"a\\\\\\\\b\""},
        // A literal percent sign is doubled, with or without quotes.
        {{"100%"}, "100%%"},
        {{"100 %"}, "\"100 %%\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DesktopExecLine(c.words), c.line);
}

TEST_F(AutostartTest, AnEntryForADataFileWithAwkwardCharactersIsValid) {
    const std::string awkward = root() + "Meine Daten $1 100% \"x\"/kalender.ini";
    writeFile(awkward, "[Standard]\n");
    commandLine_.set({"/INIFILE=" + awkward});
    ASSERT_TRUE(WriteAutostartEntry());
    expectValidEntry();
}

}  // namespace
}  // namespace zim
