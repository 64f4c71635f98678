// The end of a session without closing the window: SIGTERM and SIGHUP save as closing does,
// and a lost display connection, which leaves no chance to save, leaves the recovery copy that
// the next start offers. The signal and display cases run the built editor on an Xvfb of their
// own and type into it with xdotool, as a user would; the recovery copy's rules are checked
// in this process.

#include <signal.h>

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <QThread>

#include <QItemSelectionModel>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/dates.h"
#include "editor/editor_test_support.h"
#include "editor/recovery_copy.h"
#include "platform/ini_file.h"
#include "support/ci.h"
#include "support/xvfb.h"

namespace zim {
namespace {

namespace fs = std::filesystem;
using test::EditorTest;

bool WaitFor(const std::function<bool()>& condition, int milliseconds = 20000) {
    const QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

// ---- The recovery copy, in this process ---------------------------------------------------

class RecoveryCopyTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        writeData("[Termine]\n0000=01.01.2009;Neujahr;clRed;\n[Notiz]\n0000=alt\n");
    }

    // Changes in the editor that are not saved: a new appointment and the note.
    Tam_Main& openAndChange() {
        Tam_Main& w = open();
        dialogs_.termin.push_back([](TTerminRecord& r) {
            r.date = EncodeDate(2030, 5, 1);
            r.text = "ungesichert";
        });
        w.ax_TNeu->trigger();
        w.Options().meNotiz->setPlainText("alt\nneue Zeile");
        return w;
    }

    bool copyWritten() {
        return WaitFor([] {
            QCoreApplication::processEvents();
            return fs::exists(RecoveryCopyPath());
        });
    }
};

TEST_F(RecoveryCopyTest, IsWrittenAfterAChangeAndRemovedBySaving) {
    ASSERT_FALSE(fs::exists(RecoveryCopyPath()));
    Tam_Main& w = openAndChange();
    ASSERT_TRUE(copyWritten());
    // Beside the program settings, holding the changes for this data file.
    EXPECT_EQ(fs::path(RecoveryCopyPath()).parent_path(), fs::path(ProgramSettingsFileName()).parent_path());
    const std::optional<TRecoveryCopy> copy = ReadRecoveryCopy();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->dataFile, dataFile());
    // Of the entries only what differs; the note whole.
    EXPECT_EQ(copy->lines.sections[0], TRows{"01.05.2030;ungesichert;clYellow;"});
    EXPECT_TRUE(copy->base.lines.sections[0].empty());
    EXPECT_EQ(copy->lines.sections[kNoteRows], (TRows{"alt", "neue Zeile"}));
    EXPECT_EQ(copy->base.lines.sections[kNoteRows], TRows{"alt"});

    w.SaveData();
    EXPECT_FALSE(fs::exists(RecoveryCopyPath()));
    // An unchanged window writes none.
    QTest::qWait(600);
    EXPECT_FALSE(fs::exists(RecoveryCopyPath()));
}

// The copy is merged into the data file as it is at the next start, as a save would have
// merged it: what was written meanwhile stays.
TEST_F(RecoveryCopyTest, JaAtTheNextStartMergesItIntoTheFileAsItIsThen) {
    openAndChange();
    ASSERT_TRUE(copyWritten());
    window_.reset();  // the session is gone without saving
    writeFile(dataFile(), readFile(dataFile()) + "[Geburtstage]\n0000=17.03.1950;Opa;clFuchsia;\n");
    IniFile meanwhile(dataFile());
    meanwhile.writeString("Termine", "0001", "02.02.2009;von Hand;clLime;");
    meanwhile.writeString("Standard", "TagRand", "7");
    meanwhile.save();

    Tam_Main& w = open();
    messages_.queueAnswer(true);
    EXPECT_TRUE(w.OfferRecoveryCopy());
    ASSERT_EQ(messages_.shown().size(), 1u);
    const std::string question = messages_.shown()[0].text.toStdString();
    EXPECT_EQ(question.rfind("Es gibt ungesicherte Änderungen vom ", 0), 0u) << question;
    EXPECT_NE(question.find(dataFile()), std::string::npos);
    EXPECT_NE(question.find("Wiederherstellen?"), std::string::npos);

    const TEntryData entries = LoadEntries(IniFile(dataFile()));
    EXPECT_EQ(entries.termine.size(), 3u);
    EXPECT_EQ(entries.geburtstage.size(), 1u);
    EXPECT_EQ(entries.notiz, (std::vector<std::string>{"alt", "neue Zeile"}));
    EXPECT_EQ(stored("Standard", "TagRand"), "7");
    EXPECT_EQ(w.lvt->Model()->Count(), 3);
    EXPECT_FALSE(w.Modified());
    EXPECT_FALSE(fs::exists(RecoveryCopyPath()));
    // What closing would have done: the wallpaper of the saved state.
    EXPECT_TRUE(fileExists(out() + "zimWandblatt.bmp"));
}

// Nothing is asked when a row was changed in the lost session and in the file meanwhile: both
// versions are kept.
TEST_F(RecoveryCopyTest, ARowChangedMeanwhileKeepsBothVersions) {
    Tam_Main& lost = open();
    lost.lvt->selectionModel()->setCurrentIndex(lost.lvt->Model()->index(0, 0),
                                                QItemSelectionModel::ClearAndSelect);
    dialogs_.termin.push_back([](TTerminRecord& r) { r.text = "Neujahr im Editor"; });
    lost.ax_TEdit->trigger();
    ASSERT_TRUE(copyWritten());
    window_.reset();
    IniFile meanwhile(dataFile());
    meanwhile.writeString("Termine", "0000", "01.01.2009;Neujahrstag;clRed;");
    meanwhile.save();

    messages_.queueAnswer(true);
    EXPECT_TRUE(open().OfferRecoveryCopy());
    EXPECT_EQ(messages_.shown().size(), 1u);
    std::vector<std::string> texts;
    for (const TEntryRow& row : LoadEntries(IniFile(dataFile())).termine)
        texts.push_back(row.at(1));
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"Neujahr im Editor", "Neujahrstag"}));
}

TEST_F(RecoveryCopyTest, NeinDropsItAndACopyOfAnotherDataFileIsKeptForThatFile) {
    openAndChange();
    ASSERT_TRUE(copyWritten());
    window_.reset();
    const std::string before = readFile(dataFile());

    // Another data file: not offered, and kept.
    const std::string other = root() + "anderswo/zimWandblatt.ini";
    fs::create_directories(root() + "anderswo");
    writeFile(other, "[Notiz]\n0000=anders\n");
    commandLine_.set({"/INIFILE=" + other});
    EXPECT_FALSE(open().OfferRecoveryCopy());
    EXPECT_TRUE(messages_.shown().empty());
    EXPECT_TRUE(fs::exists(RecoveryCopyPath()));

    commandLine_.set({"/INIFILE=" + dataFile()});
    Tam_Main& w = open();
    messages_.queueAnswer(false);
    EXPECT_FALSE(w.OfferRecoveryCopy());
    EXPECT_EQ(messages_.shown().size(), 1u);
    EXPECT_FALSE(fs::exists(RecoveryCopyPath()));
    EXPECT_EQ(readFile(dataFile()), before);
    EXPECT_FALSE(w.Modified());
}

// ---- The built editor on a display of its own --------------------------------------------------

class EditorSessionTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        if (test::SystemTool("xdotool").empty()) {
            if (test::RunningInCi())
                FAIL() << "xdotool is missing (scripts/install-deps.sh installs it)";
            GTEST_SKIP() << "xdotool is not installed";
        }
        writeData("[Termine]\n0000=01.01.2009;Neujahr;clRed;\n[Notiz]\n0000=alt\n");
    }

    void TearDown() override {
        stop();
        EditorTest::TearDown();
    }

    // The copy the built program writes: its program settings are "zimWandblatt.ini".
    static std::string programRecoveryCopy() {
        return std::string(std::getenv("XDG_CONFIG_HOME")) + "/zimWandblatt.ungesichert.ini";
    }

    // Starts the editor on the display and waits for its main window.
    void start(const std::string& display) {
        display_ = display;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), QString::fromStdString(display));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        editor_.setProcessEnvironment(env);
        editor_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        editor_.start(QStringLiteral(ZIM_EDITOR_EXE), {QString::fromStdString("/INIFILE=" + dataFile())});
        ASSERT_TRUE(editor_.waitForStarted(10000));
        mainWindow_ = waitForWindow("^zimWandblatt [0-9]");
        ASSERT_FALSE(mainWindow_.empty()) << "the editor's window did not appear";
    }

    // The id of the first window whose name matches, once it is there; empty after 20 s.
    std::string waitForWindow(const char* namePattern) {
        std::string id;
        WaitFor([&] {
            id = xdotool({"search", "--onlyvisible", "--name", namePattern});
            return !id.empty();
        });
        return id.substr(0, id.find('\n'));
    }

    std::string xdotool(const QStringList& arguments) {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), QString::fromStdString(display_));
        tool.setProcessEnvironment(env);
        tool.start(QString::fromStdString(test::SystemTool("xdotool")), arguments);
        tool.waitForFinished(10000);
        return tool.readAllStandardOutput().trimmed().toStdString();
    }

    // Keys typed into a window as a user types them, after giving it the focus.
    void typeInto(const std::string& window, const QStringList& keys) {
        xdotool({"windowfocus", "--sync", QString::fromStdString(window)});
        xdotool(QStringList{"key", "--delay", "50"} + keys);
    }

    // A line typed at the end of the note: a click into the list, Ctrl+Tab to the tab "Notiz",
    // a click into the note.
    void typeIntoNote(const QString& line) {
        const QString window = QString::fromStdString(mainWindow_);
        const QStringList clickInside = {"mousemove", "--window", window, "400", "300", "click", "1"};
        xdotool({"windowfocus", "--sync", window});
        xdotool(clickInside);
        xdotool(
            {"key", "--delay", "50", "ctrl+Tab", "ctrl+Tab", "ctrl+Tab", "ctrl+Tab", "ctrl+Tab", "ctrl+Tab"});
        xdotool(clickInside);
        xdotool({"key", "--delay", "50", "ctrl+End", "Return"});
        xdotool({"type", "--delay", "30", line});
    }

    void stop() {
        if (editor_.state() != QProcess::NotRunning) {
            editor_.kill();
            editor_.waitForFinished(5000);
        }
    }

    // The typed text has arrived when the recovery copy holds it.
    static bool copyHolds(const std::string& text) {
        return WaitFor([&text] { return readFile(programRecoveryCopy()).find(text) != std::string::npos; });
    }

    std::vector<std::string> note() const { return ReadNote(IniFile(dataFile())); }

    QProcess editor_;
    std::string display_;
    std::string mainWindow_;
};

TEST_F(EditorSessionTest, SigtermAndSighupSaveTheUnsavedChanges) {
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGHUP");
        writeData("[Termine]\n0000=01.01.2009;Neujahr;clRed;\n[Notiz]\n0000=alt\n");
        fs::remove_all(out());
        const test::XvfbServer xvfb(1024, 768);
        ASSERT_FALSE(xvfb.display().empty()) << xvfb.why();
        ASSERT_NO_FATAL_FAILURE(start(xvfb.display()));
        typeIntoNote(QStringLiteral("vor dem Signal"));
        ASSERT_TRUE(copyHolds("vor dem Signal"));

        ASSERT_EQ(::kill(static_cast<pid_t>(editor_.processId()), signal), 0);
        ASSERT_TRUE(editor_.waitForFinished(20000));
        EXPECT_EQ(editor_.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(editor_.exitCode(), 0);
        EXPECT_EQ(note(), (std::vector<std::string>{"alt", "vor dem Signal"}));
        // Saved as closing saves: the wallpaper made, the recovery copy gone.
        EXPECT_TRUE(fileExists(out() + "zimWandblatt.bmp"));
        EXPECT_FALSE(fs::exists(programRecoveryCopy()));
    }
}

TEST_F(EditorSessionTest, ALostDisplayConnectionLeavesTheChangesForTheNextStart) {
    {
        auto xvfb = std::make_unique<test::XvfbServer>(1024, 768);
        ASSERT_FALSE(xvfb->display().empty()) << xvfb->why();
        ASSERT_NO_FATAL_FAILURE(start(xvfb->display()));
        typeIntoNote(QStringLiteral("vor dem Absturz"));
        ASSERT_TRUE(copyHolds("vor dem Absturz"));
        xvfb->kill();
        ASSERT_TRUE(editor_.waitForFinished(20000));
    }
    // Nothing could be saved through the window.
    EXPECT_EQ(note(), std::vector<std::string>{"alt"});
    ASSERT_TRUE(fs::exists(programRecoveryCopy()));
    // Meanwhile someone adds an appointment.
    IniFile meanwhile(dataFile());
    meanwhile.writeString("Termine", "0001", "02.02.2009;von Hand;clLime;");
    meanwhile.save();

    const test::XvfbServer xvfb(1024, 768);
    ASSERT_FALSE(xvfb.display().empty()) << xvfb.why();
    ASSERT_NO_FATAL_FAILURE(start(xvfb.display()));
    // The question, with "Nein" preselected: the user moves to "Ja" and presses it.
    const std::string question = waitForWindow("^zimWandblatt$");
    ASSERT_FALSE(question.empty()) << "no question about the unsaved changes";
    typeInto(question, {"shift+Tab", "space"});
    ASSERT_TRUE(WaitFor([this] { return note().size() == 2; }));
    EXPECT_EQ(note(), (std::vector<std::string>{"alt", "vor dem Absturz"}));
    EXPECT_EQ(LoadEntries(IniFile(dataFile())).termine.size(), 2u);
    EXPECT_FALSE(fs::exists(programRecoveryCopy()));

    editor_.terminate();
    ASSERT_TRUE(editor_.waitForFinished(20000));
    EXPECT_EQ(editor_.exitCode(), 0);
}

}  // namespace
}  // namespace zim
