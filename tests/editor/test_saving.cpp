// Saving the data file when it cannot be written as usual: closing after a failed save, and a
// writable data file in a folder that is not (the user cannot create files beside it).
//
// Root may write anywhere, so the folder cases run as the unprivileged user "nobody": the
// test starts a copy of its own program under that user, which does the editor's part and
// reports through its exit code.

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/editor_test_support.h"

namespace zim {
namespace {

namespace fs = std::filesystem;
using test::EditorTest;

constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

// Set in the environment of the copy that runs as "nobody": the data file to save, and
// "saves", or the reason the failed save must give.
constexpr const char* kChildDataFile = "ZIM_TEST_UNPRIVILEGED_DATA_FILE";
constexpr const char* kChildExpect = "ZIM_TEST_UNPRIVILEGED_EXPECT";

// ---- Closing after a failed save --------------------------------------------------------------

// Ends the event loop of the application once, so that its aboutToQuit runs as it does when
// the program ends.
void RunTheQuitPath() {
    QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

TEST_F(EditorTest, ClosingAfterAFailedSaveReportsItOnceAndJaEndsWithoutASecondAttempt) {
    writeData("[Termine]\n0000=01.01.2009;a;clRed;\n");
    Tam_Main& w = open();
    w.show();
    w.Options().meNotiz->setPlainText("ungespeichert");
    const std::string before = readFile(dataFile());
    fs::permissions(dataFile(), fs::perms::owner_read);

    messages_.queueAnswer(true);
    EXPECT_TRUE(w.close());
    RunTheQuitPath();

    int errors = 0, questions = 0;
    for (const auto& m : messages_.shown()) {
        errors += m.kind == MessageKind::Error;
        questions += m.kind == MessageKind::Question;
    }
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(questions, 1);
    ASSERT_EQ(messages_.shown().size(), 2u);
    EXPECT_EQ(messages_.shown()[0].kind, MessageKind::Error);
    EXPECT_EQ(messages_.shown()[0].text.toStdString(),
              "nach " + dataFile() + " kann nicht geschrieben werden (die Datei ist schreibgeschützt)");
    EXPECT_EQ(messages_.shown()[1].kind, MessageKind::Question);
    EXPECT_EQ(readFile(dataFile()), before);
    EXPECT_FALSE(fileExists(out() + "zimWandblatt.bmp"));
}

TEST_F(EditorTest, QuitPathStillSavesAWindowThatDidNotClose) {
    writeData("");
    Tam_Main& w = open();
    w.Options().ed_TagRand->setText("7");
    RunTheQuitPath();
    EXPECT_EQ(stored("Standard", "TagRand"), "7");
    EXPECT_FALSE(w.Modified());
    EXPECT_TRUE(messages_.shown().empty());
}

// ---- A writable data file in a folder that is not writable -------------------------------------

// The part of the copy that runs as "nobody" (started with --gtest_also_run_disabled_tests):
// open the editor on the data file, change the note, save with "Vorschau" and check what the
// user is told.
TEST_F(EditorTest, DISABLED_UnprivilegedSave) {
    const char* file = std::getenv(kChildDataFile);
    const char* expect = std::getenv(kChildExpect);
    if (!file || !expect) {
        GTEST_SKIP() << "runs only as the unprivileged copy started by the folder tests";
    }
    ASSERT_NE(geteuid(), 0u);
    SetCommandLine({std::string("/INIFILE=") + file});
    Tam_Main& w = open();
    w.Options().meNotiz->setPlainText("vom Benutzer nobody");
    ASSERT_TRUE(w.Modified());
    w.ax_Vorschau->trigger();
    if (std::string(expect) == "saves") {
        EXPECT_TRUE(shownTexts().empty()) << shownTexts().front().toStdString();
        EXPECT_FALSE(w.Modified());
        IniFile onDisk(file);
        EXPECT_EQ(onDisk.readString("Notiz", "0000", ""), "vom Benutzer nobody");
    } else {
        ASSERT_EQ(messages_.shown().size(), 1u);
        EXPECT_EQ(messages_.shown()[0].kind, MessageKind::Error);
        EXPECT_EQ(messages_.shown()[0].text.toStdString(),
                  std::string("nach ") + file + " kann nicht geschrieben werden (" + expect + ")");
        EXPECT_TRUE(w.Modified());
    }
}

class ReadOnlyFolderTest : public EditorTest {
protected:
    // Runs UnprivilegedSave in a copy of this program as "nobody" (or directly as the user
    // the tests already run as) and returns its exit code.
    int RunUnprivileged(const std::string& file, const char* expect) {
        // The copy lies in the temporary folder, so "nobody" can run it wherever the build is.
        const std::string program = root() + "editor_test_copy";
        fs::copy_file("/proc/self/exe", program, fs::copy_options::overwrite_existing);
        fs::permissions(program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);

        std::vector<std::string> args = {program, "--gtest_also_run_disabled_tests",
                                         "--gtest_filter=EditorTest.DISABLED_UnprivilegedSave"};
        // Its own temporary home goes into a folder of the test that anybody may write.
        const std::string temp = root() + "tmp_unprivileged";
        fs::create_directories(temp);
        fs::permissions(temp, fs::perms::all);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            if (std::string(*e).rfind("TMPDIR=", 0) != 0)
                env.emplace_back(*e);
        }
        env.push_back("TMPDIR=" + temp);
        env.push_back(std::string(kChildDataFile) + "=" + file);
        env.push_back(std::string(kChildExpect) + "=" + expect);
        std::vector<char*> argv, envp;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        // Its report goes to a log, shown only when it failed.
        const std::string log = root() + "unprivileged.log";
        const int logFd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const bool dropRights = geteuid() == 0;
        const pid_t pid = fork();
        if (pid == 0) {
            // Only system calls between fork and exec.
            if (logFd >= 0) {
                dup2(logFd, 1);
                dup2(logFd, 2);
            }
            if (dropRights && (setgroups(0, nullptr) != 0 || setgid(kNoGroup) != 0 || setuid(kNobody) != 0)) {
                _exit(126);
            }
            execve(program.c_str(), argv.data(), envp.data());
            _exit(127);
        }
        if (logFd >= 0)
            ::close(logFd);
        int status = 0;
        const bool ended = pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status);
        const int code = ended ? WEXITSTATUS(status) : -1;
        if (code != 0)
            ADD_FAILURE() << "the unprivileged run ended with " << code << ":\n" << readFile(log);
        return code;
    }

    // The temporary folder must let "nobody" in; the data folder holds the data file and
    // the output folder, and only its owner (root) may create files in it.
    void prepare(bool fileWritable) {
        const auto open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                          fs::perms::others_read | fs::perms::others_exec;
        fs::permissions(root(), open);
        folder_ = root() + "nur_lesen/";
        fs::create_directories(folder_);
        file_ = folder_ + "zimWandblatt.ini";
        writeFile(file_,
                  "[Standard]\nBreite=320\nHoehe=240\nXOffset=0\nYOffset=0\nAusgabeAls=0\n"
                  "Ausgabeverzeichnis=" +
                      out() + "\n[Notiz]\n0000=alt\n");
        fs::create_directories(out());
        fs::permissions(out(), fs::perms::all);
        const bool asRoot = geteuid() == 0;
        if (asRoot) {
            // Owned by root, 0755: "nobody" may read the folder but create nothing in it.
            fs::permissions(folder_, open);
            ASSERT_EQ(::chown(file_.c_str(), fileWritable ? kNobody : 0, fileWritable ? kNoGroup : 0), 0);
            fs::permissions(file_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                       fs::perms::others_read);
        } else {
            fs::permissions(
                file_, fileWritable ? fs::perms::owner_read | fs::perms::owner_write : fs::perms::owner_read);
            fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
        }
    }

    void TearDown() override {
        // Let the temporary folder go again.
        if (!folder_.empty()) {
            std::error_code ec;
            fs::permissions(folder_, fs::perms::owner_all, ec);
        }
        EditorTest::TearDown();
    }

    std::string folder_;
    std::string file_;
};

TEST_F(ReadOnlyFolderTest, WritableFileIsSavedInPlace) {
    prepare(/*fileWritable=*/true);
    struct stat before {};
    ASSERT_EQ(::stat(file_.c_str(), &before), 0);
    const auto entriesBefore = FilesIn(folder_);

    ASSERT_EQ(RunUnprivileged(file_, "saves"), 0);

    IniFile onDisk(file_);
    EXPECT_EQ(onDisk.readString("Notiz", "0000", ""), "vom Benutzer nobody");
    // The same file, written where it is: no temporary file left, owner and mode kept.
    struct stat after {};
    ASSERT_EQ(::stat(file_.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(FilesIn(folder_), entriesBefore);
    // The save was followed by the wallpaper.
    EXPECT_TRUE(fileExists(out() + "zimWandblatt.bmp"));
}

TEST_F(ReadOnlyFolderTest, FileThatCannotBeWrittenEitherIsReported) {
    prepare(/*fileWritable=*/false);
    const std::string before = readFile(file_);
    const auto entriesBefore = FilesIn(folder_);

    // As root the file belongs to root and "nobody" lacks the right; otherwise its owner made
    // it read-only.
    ASSERT_EQ(RunUnprivileged(
                  file_, geteuid() == 0 ? "keine Schreibberechtigung" : "die Datei ist schreibgeschützt"),
              0);

    EXPECT_EQ(readFile(file_), before);
    EXPECT_EQ(FilesIn(folder_), entriesBefore);
    EXPECT_FALSE(fileExists(out() + "zimWandblatt.bmp"));
}

}  // namespace
}  // namespace zim
