/*
 * Tests the data-folder functions against a temporary home. It covers where the folders are, and
 * how DataFilePath either moves the newest old copy of the data file into the data folder or
 * honours /INIFILE=. It also covers the program-settings file, ForceFolder, FolderWritable with
 * its test files, UniqueFileName, and the copy and remove helpers. DataFolderTest points the
 * program folder at a fresh folder under root(), empties the command line, and records presented
 * messages through a bound RecordingPresenter. writeAged sets modification times relative to one
 * start time, so cases can compare ages exactly. Some tests fork children that drop root rights or
 * are killed mid-loop, and judge them by exit code or folder contents.
 */
#include "core/data_folder.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <csignal>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/command_line.h"
#include "platform/folders.h"
#include "platform/messages.h"
#include "support/scoped_state.h"
#include "support/test_support.h"

namespace zim {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class DataFolderTest : public test::TempHome {
protected:
    // The program folder is created before it becomes the override, so tests can write
    // programFile() into it at once.
    void SetUp() override {
        TempHome::SetUp();
        programFolder_ = root() + "programm/";
        fs::create_directories(programFolder_);
        programFolderOverride_.set(programFolder_);
        commandLine_.set(std::vector<std::string>{});
    }

    // dataFile is the file inside the data folder under documents(). programFile and documentsFile
    // are the two older places DataFilePath takes a copy from.
    std::string dataFolder() const { return documents() + "zimWandblatt/"; }
    std::string dataFile() const { return dataFolder() + "zimWandblatt.ini"; }
    std::string programFile() const { return programFolder_ + "zimWandblatt.ini"; }
    std::string documentsFile() const { return documents() + "zimWandblatt.ini"; }

    // Writes a file whose modification time lies hoursAgo before the start of the test, so
    // that equal ages give equal times.
    fs::file_time_type writeAged(const std::string& path, const std::string& bytes, int hoursAgo) const {
        writeFile(path, bytes);
        fs::last_write_time(path, start_ - std::chrono::hours(hoursAgo));
        // The time is read back as the file system stored it, which may be coarser than the value
        // set, so comparisons use the stored value.
        return fs::last_write_time(path);
    }

    // Sorted names of every entry, files and folders alike; the sort is needed because
    // directory_iterator's order is unspecified.
    static std::vector<std::string> FolderEntries(const std::string& folder) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string programFolder_;
    // Taken once, when the fixture is built, so every writeAged call in a test counts from the
    // same moment.
    const fs::file_time_type start_ = fs::file_time_type::clock::now();
    test::RecordingPresenter presenter_;
    // What the tests change of the process, put back after each.
    test::ScopedProgramFolder programFolderOverride_;
    test::ScopedProgramSettingsFile settingsFile_;
    test::ScopedCommandLine commandLine_;
    // Declared after presenter_ so it binds a presenter that already exists. Members are destroyed
    // in reverse order, so the binding ends before presenter_ goes.
    test::ScopedMessagePresenter boundPresenter_{&presenter_};
};

// ---------------------------------------------------------------- folders

TEST_F(DataFolderTest, UserFoldersEndWithSeparator) {
    EXPECT_EQ(DocumentsFolder(), documents());
    EXPECT_EQ(PicturesFolder(), pictures());
    EXPECT_EQ(ProgramFolder(), programFolder_);

    // An override without a trailing separator gets one added.
    OverrideProgramFolder(root() + "ohneStrich");
    EXPECT_EQ(ProgramFolder(), root() + "ohneStrich/");

    // An empty override falls back to the folder of the running executable, read from
    // /proc/self/exe.
    OverrideProgramFolder("");
    EXPECT_EQ(ProgramFolder(), fs::read_symlink("/proc/self/exe").parent_path().string() + "/");
}

TEST_F(DataFolderTest, DataFolderPathCreatesTheFolder) {
    ASSERT_FALSE(fs::exists(dataFolder()));
    EXPECT_EQ(DataFolderPath(), dataFolder());
    EXPECT_TRUE(fs::is_directory(dataFolder()));
    // Once more on an existing folder.
    EXPECT_EQ(DataFolderPath(), dataFolder());
}

// ---------------------------------------------------------------- migration

struct MigrationCase {
    const char* name;
    std::optional<int> programAge;  // hours ago; nullopt: no file there
    std::optional<int> documentsAge;
    std::optional<int> dataAge;
    char winner;  // 'P' program folder, 'D' documents folder, 'S' data folder, '-' none
};

// In every case here DataFilePath answers dataFile(). Of the old copies and the existing data
// file, the one with the latest time survives, and an equal time leaves the data file in place.
// The old copies are gone afterwards whichever wins, and the winner keeps its modification time as
// well as its content.
TEST_F(DataFolderTest, DataFilePathTakesOverTheNewestOldCopy) {
    const std::vector<MigrationCase> cases = {
        {"nothing anywhere", std::nullopt, std::nullopt, std::nullopt, '-'},
        {"first start, old file only in the program folder", 5, std::nullopt, std::nullopt, 'P'},
        {"old file only in the documents folder", std::nullopt, 5, std::nullopt, 'D'},
        {"documents copy older than the data file", std::nullopt, 10, 2, 'S'},
        {"documents copy newer than the data file", std::nullopt, 2, 10, 'D'},
        {"program copy older than the data file", 10, std::nullopt, 2, 'S'},
        {"same time: the data file stays", 4, std::nullopt, 4, 'S'},
        {"both old places, program newest", 1, 5, 9, 'P'},
        {"both old places, documents newest", 5, 1, 9, 'D'},
        {"both old places, data file newest", 5, 9, 1, 'S'},
        {"both old places, no data file, documents newer", 7, 3, std::nullopt, 'D'},
        {"both old places, no data file, program newer", 3, 7, std::nullopt, 'P'},
    };
    for (const MigrationCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one set of paths, so each starts with none of the three files present.
        fs::remove_all(dataFolder());
        fs::remove(programFile());
        fs::remove(documentsFile());

        std::optional<fs::file_time_type> programTime, documentsTime, dataTime;
        if (c.programAge)
            programTime = writeAged(programFile(), "[Standard]\nQuelle=Programm\n", *c.programAge);
        if (c.documentsAge)
            documentsTime = writeAged(documentsFile(), "[Standard]\nQuelle=Dokumente\n", *c.documentsAge);
        if (c.dataAge)
            dataTime = writeAged(dataFile(), "[Standard]\nQuelle=Daten\n", *c.dataAge);

        EXPECT_EQ(DataFilePath(), dataFile());
        EXPECT_FALSE(fileExists(programFile()));
        EXPECT_FALSE(fileExists(documentsFile()));
        EXPECT_TRUE(fs::is_directory(dataFolder()));

        switch (c.winner) {
            case '-':
                EXPECT_FALSE(fileExists(dataFile()));
                break;
            case 'P':
                EXPECT_EQ(readFile(dataFile()), "[Standard]\nQuelle=Programm\n");
                EXPECT_EQ(fs::last_write_time(dataFile()), *programTime);
                break;
            case 'D':
                EXPECT_EQ(readFile(dataFile()), "[Standard]\nQuelle=Dokumente\n");
                EXPECT_EQ(fs::last_write_time(dataFile()), *documentsTime);
                break;
            case 'S':
                EXPECT_EQ(readFile(dataFile()), "[Standard]\nQuelle=Daten\n");
                EXPECT_EQ(fs::last_write_time(dataFile()), *dataTime);
                break;
        }
        // Only the data file is left in the data folder: no temporary copies.
        const auto entries = FolderEntries(dataFolder());
        EXPECT_EQ(entries.size(), c.winner == '-' ? 0u : 1u);

        // A second call finds nothing more to do.
        const std::string before = fileExists(dataFile()) ? readFile(dataFile()) : "";
        EXPECT_EQ(DataFilePath(), dataFile());
        EXPECT_EQ(fileExists(dataFile()) ? readFile(dataFile()) : "", before);
    }
}

// When the program folder is the data folder itself, directly or through a symlink, the data file
// is also its own old copy. It is expected to stay in place with its content, not be moved onto
// itself or removed.
TEST_F(DataFolderTest, ProgramRunningFromTheDataFolderKeepsTheDataFile) {
    writeFile(dataFile(), "[Standard]\nQuelle=Daten\n");
    OverrideProgramFolder(dataFolder());
    EXPECT_EQ(DataFilePath(), dataFile());
    EXPECT_EQ(readFile(dataFile()), "[Standard]\nQuelle=Daten\n");

    // Reached through a link to the same folder, too.
    fs::create_directory_symlink(dataFolder(), root() + "verweis");
    OverrideProgramFolder(root() + "verweis/");
    EXPECT_EQ(DataFilePath(), dataFile());
    EXPECT_EQ(readFile(dataFile()), "[Standard]\nQuelle=Daten\n");
}

// A directory at the target path makes the copy fail. DataFilePath is expected to throw
// runtime_error naming both paths and to leave the program copy where it was.
TEST_F(DataFolderTest, FailedMigrationCopyPropagatesAndKeepsTheOldFile) {
    writeFile(programFile(), "[Standard]\nQuelle=Programm\n");
    // A folder where the data file should be: the copy cannot replace it.
    fs::create_directories(dataFile());
    try {
        DataFilePath();
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find(programFile()), std::string::npos) << text;
        EXPECT_NE(text.find(dataFile()), std::string::npos) << text;
    }
    EXPECT_EQ(readFile(programFile()), "[Standard]\nQuelle=Programm\n");
    // The blocking folder is the only entry, so no temporary copy of the program file was left
    // behind.
    EXPECT_EQ(FolderEntries(dataFolder()), std::vector<std::string>{"zimWandblatt.ini"});
}

// ---------------------------------------------------------------- /INIFILE=

TEST_F(DataFolderTest, IniFileSwitchNamingAnExistingFile) {
    // A /INIFILE= value naming an existing file is returned as given, with blanks trimmed and the
    // last switch winning. In that case DataFilePath neither migrates nor creates the data folder.
    const std::string own = root() + "eigene Daten/kalender.ini";
    writeFile(own, "[Standard]\n");
    writeFile(programFile(), "alt");

    struct Case {
        const char* name;
        std::vector<std::string> parameters;
    };
    const std::vector<Case> cases = {
        {"as written", {"/INIFILE=" + own}},
        {"lower case", {"/inifile=" + own}},
        {"blanks inside the quoted parameter", {"/IniFile=  " + own + "  "}},
        {"twice, the later counts", {"/INIFILE=" + root() + "fehlt.ini", "/INIFILE=" + own}},
    };
    for (const Case& c : cases) {
        SetCommandLine(c.parameters);
        EXPECT_EQ(DataFilePath(), own) << c.name;
    }
    // No migration and no data folder.
    EXPECT_FALSE(fs::exists(dataFolder()));
    EXPECT_EQ(readFile(programFile()), "alt");
}

// A value naming a missing file, a folder, or only blanks falls back to the default path with its
// migration. The last /INIFILE= counts even when it names a missing file and an earlier one was
// valid.
TEST_F(DataFolderTest, IniFileSwitchIgnoredWhenItNamesNoFile) {
    const std::string own = root() + "kalender.ini";
    writeFile(own, "[Standard]\n");
    fs::create_directories(root() + "ordner.ini");

    const std::vector<std::vector<std::string>> cases = {
        {"/INIFILE=" + root() + "fehlt.ini"},
        {"/INIFILE=" + root() + "ordner.ini"},
        {"/INIFILE="},
        {"/INIFILE=   "},
        {"/INIFILE=" + own, "/INIFILE=" + root() + "fehlt.ini"},  // the later, missing one counts
    };
    for (const auto& parameters : cases) {
        SCOPED_TRACE(parameters.back());
        fs::remove_all(dataFolder());
        writeFile(programFile(), "[Standard]\nQuelle=Programm\n");
        SetCommandLine(parameters);
        EXPECT_EQ(DataFilePath(), dataFile());
        // The default file with its migration.
        EXPECT_EQ(readFile(dataFile()), "[Standard]\nQuelle=Programm\n");
        EXPECT_FALSE(fileExists(programFile()));
    }
}

// ---------------------------------------------------------------- program-settings file

TEST_F(DataFolderTest, ProgramSettingsFileIsOpenedOnceInTheConfigFolder) {
    // The settings file lives in config() under the executable's name plus ".ini".
    // ProgramSettingsFile returns the same IniFile object on each call.
    EXPECT_EQ(ProgramSettingsFileName(), config() + ExecutableName() + ".ini");
    IniFile& first = ProgramSettingsFile();
    EXPECT_EQ(first.fileName(), config() + ExecutableName() + ".ini");
    EXPECT_EQ(&ProgramSettingsFile(), &first);

    // Kept open: a change of the file on disk is not read again.
    first.writeString("Form", "Feld", "eins");
    EXPECT_EQ(ProgramSettingsFile().readString("Form", "Feld", ""), "eins");
}

// Setting a new name writes the pending changes of the open file before switching, and an empty
// name returns to the default path. Setting the path again opens it anew and reads the saved
// value.
TEST_F(DataFolderTest, ProgramSettingsFileSavesPendingChangesWhenClosed) {
    const std::string path = root() + "neu/tief/einstellungen.ini";
    SetProgramSettingsFileName(path);
    EXPECT_EQ(ProgramSettingsFileName(), path);
    ProgramSettingsFile().writeString("Dialog", "Datum", "24.12.2010");
    // Its folder was made when it was opened.
    EXPECT_TRUE(fs::is_directory(root() + "neu/tief"));

    SetProgramSettingsFileName("");
    EXPECT_NE(readFile(path).find("Datum=24.12.2010"), std::string::npos);
    EXPECT_EQ(ProgramSettingsFileName(), config() + ExecutableName() + ".ini");

    SetProgramSettingsFileName(path);
    EXPECT_EQ(ProgramSettingsFile().readString("Dialog", "Datum", ""), "24.12.2010");
}

// ---------------------------------------------------------------- ForceFolder

TEST_F(DataFolderTest, ForceFolder) {
    // ForceFolder creates missing parents and accepts a folder that already exists, with or
    // without the separator.
    EXPECT_TRUE(ForceFolder(root() + "a/b/c"));
    EXPECT_TRUE(fs::is_directory(root() + "a/b/c"));
    EXPECT_TRUE(ForceFolder(root() + "a/b/c/"));
    EXPECT_TRUE(ForceFolder(root()));

    writeFile(root() + "datei", "x");
    // It fails when a file is in the way, for an empty path, and under /proc, where nothing can be
    // created.
    EXPECT_FALSE(ForceFolder(root() + "datei"));
    EXPECT_FALSE(ForceFolder(root() + "datei/unter"));
    EXPECT_FALSE(ForceFolder(""));
    EXPECT_FALSE(ForceFolder("/proc/zimWandblatt-test"));
}

// ---------------------------------------------------------------- FolderWritable

TEST_F(DataFolderTest, FolderWritableOnAWritableFolder) {
    // A file already named like a test file, but with content, is in the folder. FolderWritable
    // must pick another name for its own test file and leave that one as it is.
    const std::string folder = root() + "ausgabe";
    fs::create_directories(folder);
    writeFile(folder + "/@zim0000.tmp", "fremd");

    EXPECT_TRUE(FolderWritable(folder, true));
    EXPECT_TRUE(FolderWritable(folder + "/", false));
    EXPECT_TRUE(presenter_.messages.empty());
    // No test file left behind, and the file that was there is untouched.
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"@zim0000.tmp"});
    EXPECT_EQ(readFile(folder + "/@zim0000.tmp"), "fremd");
}

TEST_F(DataFolderTest, FolderWritableOnAMissingFolder) {
    const std::string folder = root() + "fehlt";
    // The second argument decides whether a failure is shown: false stays silent, true presents
    // one error naming the folder with a separator appended.
    EXPECT_FALSE(FolderWritable(folder, false));
    EXPECT_TRUE(presenter_.messages.empty());

    EXPECT_FALSE(FolderWritable(folder, true));
    ASSERT_EQ(presenter_.messages.size(), 1u);
    EXPECT_EQ(presenter_.messages[0].kind, MessageKind::Error);
    EXPECT_EQ(presenter_.messages[0].text, "Das Verzeichnis\n" + folder + "/\nwurde nicht gefunden.");
    // The check does not create the folder it was asked about.
    EXPECT_FALSE(fs::exists(folder));

    // A file is no folder.
    writeFile(root() + "datei", "x");
    EXPECT_FALSE(FolderWritable(root() + "datei", true));
    ASSERT_EQ(presenter_.messages.size(), 2u);
    EXPECT_EQ(presenter_.messages[1].text, "Das Verzeichnis\n" + root() + "datei/\nwurde nicht gefunden.");
}

TEST_F(DataFolderTest, FolderWritableOnAFolderWithoutWriteAccess) {
    // /proc exists and refuses new files even to root, for whom permission bits do not count.
    EXPECT_FALSE(FolderWritable("/proc", false));
    EXPECT_TRUE(presenter_.messages.empty());

    EXPECT_FALSE(FolderWritable("/proc", true));
    ASSERT_EQ(presenter_.messages.size(), 1u);
    EXPECT_EQ(presenter_.messages[0].kind, MessageKind::Error);
    EXPECT_EQ(presenter_.messages[0].text, "Sie haben keine Schreibrechte für das Verzeichnis\n/proc/");
    EXPECT_FALSE(fs::exists("/proc/@zim0000.tmp"));
}

TEST_F(DataFolderTest, FolderWritableOnAReadOnlyFolderForOrdinaryUsers) {
    const std::string folder = root() + "nurlesen";
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                fs::perms::others_exec);
    // Root writes into read-only folders: the check runs in a child that has given up root's
    // rights for those of "nobody", who must reach the folder.
    fs::permissions(root(), fs::perms::others_exec, fs::perm_options::add);
    const std::string expected = "Sie haben keine Schreibrechte für das Verzeichnis\n" + folder + "/";
    // Exit codes carry the child's result back, because gtest expectations failing in a forked
    // child never reach the parent's report.
    constexpr int kCannotDropRights = 100;
    constexpr int kWritable = 101;
    constexpr int kOtherMessage = 102;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Groups are cleared and the gid changed before the uid, because once setuid has given up
        // root the process can no longer change either.
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            _exit(kCannotDropRights);
        presenter_.messages.clear();
        if (FolderWritable(folder, true))
            _exit(kWritable);
        _exit(presenter_.messages.size() == 1 && presenter_.messages[0].kind == MessageKind::Error &&
                      presenter_.messages[0].text == expected
                  ? 0
                  : kOtherMessage);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Only a root process that cannot switch users makes the child report this code; otherwise the
    // check ran as an ordinary user.
    if (WEXITSTATUS(status) == kCannotDropRights)
        GTEST_SKIP() << "running as root without the right to become another user";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "101: found writable, 102: another message than: " << expected;
    // Write rights are given back so the folder can be listed and the temp home removed. The child
    // must have left no test file there.
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_TRUE(FolderEntries(folder).empty());
}

// The test file never has a name a kill could leave behind: a child that tests the folder over
// and over is killed at moments spread over its loop, again and again.
TEST_F(DataFolderTest, FolderWritableLeavesNoTestFileWhenKilled) {
    const std::string folder = root() + "ausgabe/";
    fs::create_directories(folder);
    for (int round = 0; round < 40; ++round) {
        int started[2];
        // The pipe tells the parent that one check has already run, so each round kills a child
        // that is inside its loop.
        ASSERT_EQ(::pipe(started), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(started[0]);
            bool told = false;
            for (;;) {
                if (!FolderWritable(folder, false))
                    _exit(1);
                if (!told) {
                    // Only the first write matters; afterwards the loop does nothing but call
                    // FolderWritable.
                    told = ::write(started[1], "x", 1) == 1;
                }
            }
        }
        ::close(started[1]);
        char byte = 0;
        ASSERT_EQ(::read(started[0], &byte, 1), 1) << "the child's first test failed";
        ::close(started[0]);
        // The delay grows by 50 microseconds per round, from 0 to 1950 over the 40 rounds, so
        // kills land at different points of the loop.
        std::this_thread::sleep_for(std::chrono::microseconds(50 * round));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        // After each kill the folder must be empty, so the assertion stops at the first round that
        // leaves a file.
        ASSERT_EQ(FolderEntries(folder), std::vector<std::string>{}) << "after round " << round;
    }
}

// Test files that a killed test of an earlier version left (empty, the user's, no longer locked)
// go at the next test; what is not such litter stays.
TEST_F(DataFolderTest, FolderWritableRemovesTheTestFilesOfKilledTests) {
    const std::string folder = root() + "ausgabe/";
    fs::create_directories(folder);
    // Empty .tmp files with @zim and digits, owned by this user and unlocked, count as litter
    // whatever the number of digits.
    for (const char* name : {"@zim0000.tmp", "@zim0003.tmp", "@zim12345.tmp"})
        writeFile(folder + name, "");
    // Not litter: content, another name, a folder, a test still running (locked).
    const std::vector<std::string> kept = {"@zim0001.tmp", "@zim0002.bmp", "@zimabcd.tmp", "zim0004.tmp",
                                           "@zim0005.tmp~"};
    for (const std::string& name : kept)
        writeFile(folder + name, name == "@zim0001.tmp" ? "fremd" : "");
    fs::create_directories(folder + "@zim0006.tmp");
    writeFile(folder + "@zim0007.tmp", "");
    // An exclusive flock on this file stands for a test still running. FolderWritable is expected
    // to pass it over while the lock is held.
    const int running = ::open((folder + "@zim0007.tmp").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(running, 0);
    ASSERT_EQ(::flock(running, LOCK_EX | LOCK_NB), 0);
    std::vector<std::string> expected = kept;
    expected.insert(expected.end(), {"@zim0006.tmp", "@zim0007.tmp"});
    // Another user's (possible only as root).
    if (::geteuid() == 0) {
        writeFile(folder + "@zim0008.tmp", "");
        // Giving a file to another user needs root, which is why this case is only set up under
        // root.
        ASSERT_EQ(::chown((folder + "@zim0008.tmp").c_str(), 65534, 65534), 0);
        expected.push_back("@zim0008.tmp");
    }
    std::sort(expected.begin(), expected.end());

    EXPECT_TRUE(FolderWritable(folder, true));
    ::close(running);
    EXPECT_EQ(FolderEntries(folder), expected);
    EXPECT_EQ(readFile(folder + "@zim0001.tmp"), "fremd");
    EXPECT_TRUE(presenter_.messages.empty());
}

// ---------------------------------------------------------------- UniqueFileName

TEST_F(DataFolderTest, UniqueFileName) {
    // UniqueFileName returns the first free "@zim" plus four digits, without the extension. A name
    // counts as taken only with the given extension, which may be passed with or without its
    // point, and a folder of that name counts too.
    struct Case {
        const char* name;
        std::vector<std::string> present;
        std::string extension;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"empty folder", {}, ".tmp", "@zim0000"},
        {"two taken", {"@zim0000.tmp", "@zim0001.tmp"}, ".tmp", "@zim0002"},
        {"extension without point", {"@zim0000.tmp", "@zim0001.tmp"}, "tmp", "@zim0002"},
        {"first gap is used", {"@zim0000.tmp", "@zim0002.tmp"}, ".tmp", "@zim0001"},
        {"other extensions do not count", {"@zim0000.bmp", "@zim0000"}, ".tmp", "@zim0000"},
        {"without extension", {"@zim0000.tmp"}, "", "@zim0000"},
        {"a folder of that name is taken too", {"@zim0000.tmp/"}, ".tmp", "@zim0001"},
    };
    for (const Case& c : cases) {
        const std::string folder = root() + "eindeutig/";
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (const std::string& p : c.present) {
            // A trailing '/' in present marks an entry to be made as a folder.
            if (p.back() == '/')
                fs::create_directories(folder + p);
            else
                writeFile(folder + p, "");
        }
        EXPECT_EQ(UniqueFileName(folder, c.extension), c.expected) << c.name;
        // The folder may also be given without its separator.
        EXPECT_EQ(UniqueFileName(folder.substr(0, folder.size() - 1), c.extension), c.expected) << c.name;
    }
}

// With @zim0000 to @zim9999 all taken, the number grows to five digits rather than failing.
TEST_F(DataFolderTest, UniqueFileNameBeyondFourDigits) {
    const std::string folder = root() + "voll/";
    fs::create_directories(folder);
    for (int i = 0; i <= 9999; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "@zim%04d.tmp", i);
        // The temporary ofstream creates the empty file and closes it at once.
        std::ofstream(folder + name);
    }
    EXPECT_EQ(UniqueFileName(folder, ".tmp"), "@zim10000");
}

// ---------------------------------------------------------------- copying and removing

TEST_F(DataFolderTest, CopyFileKeepDateCopiesContentAndTime) {
    // 200000 bytes of i % 251 repeat a pattern that contains zeros, so a copy stopping at a zero
    // byte or at a buffer boundary would differ.
    std::string content;
    for (int i = 0; i < 200000; ++i)
        content += static_cast<char>(i % 251);  // several buffers, with zeros
    const std::string source = root() + "quelle.bin";
    const auto time = writeAged(source, content, 30);

    const std::string target = root() + "ziel/kopie.bin";
    fs::create_directories(root() + "ziel");
    EXPECT_TRUE(CopyFileKeepDate(source, target));
    EXPECT_EQ(readFile(target), content);
    EXPECT_EQ(fs::last_write_time(target), time);

    // Overwriting a longer file leaves nothing of its tail; the target keeps its permissions.
    writeFile(target, std::string(300000, 'x'));
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_TRUE(CopyFileKeepDate(source, target));
    EXPECT_EQ(readFile(target), content);
    // perms::all masks off the special bits before the comparison.
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(FolderEntries(root() + "ziel"), std::vector<std::string>{"kopie.bin"});
}

// Copying onto a symlink writes through it: the link stays a link, and the file it points to gets
// the new content.
TEST_F(DataFolderTest, CopyFileKeepDateThroughALink) {
    const std::string source = root() + "quelle.ini";
    writeFile(source, "neu");
    const std::string real = root() + "echt.ini";
    writeFile(real, "alt");
    fs::create_symlink(real, root() + "verweis.ini");

    EXPECT_TRUE(CopyFileKeepDate(source, root() + "verweis.ini"));
    EXPECT_TRUE(fs::is_symlink(root() + "verweis.ini"));
    EXPECT_EQ(readFile(real), "neu");
}

TEST_F(DataFolderTest, CopyFileKeepDateFailures) {
    // A missing source, or a folder as source, returns false without making the target.
    EXPECT_FALSE(CopyFileKeepDate(root() + "fehlt", root() + "ziel"));
    fs::create_directories(root() + "ordner");
    EXPECT_FALSE(CopyFileKeepDate(root() + "ordner", root() + "ziel"));
    EXPECT_FALSE(fileExists(root() + "ziel"));

    const std::string source = root() + "quelle.ini";
    writeFile(source, "inhalt");
    // No file can be made in /proc; the message names both files.
    try {
        CopyFileKeepDate(source, "/proc/zimWandblatt.ini");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Die Datei\n" + source + "\nkonnte nicht nach\n/proc/zimWandblatt.ini\nkopiert werden.");
    }
    // The target is a folder: it stays as it was and no temporary file is left.
    fs::create_directories(root() + "ziel/kalender.ini/inhalt");
    EXPECT_THROW(CopyFileKeepDate(source, root() + "ziel/kalender.ini"), std::runtime_error);
    EXPECT_TRUE(fs::is_directory(root() + "ziel/kalender.ini/inhalt"));
    EXPECT_EQ(FolderEntries(root() + "ziel"), std::vector<std::string>{"kalender.ini"});
}

// CopyIfNewer copies content and time only when the target is missing or strictly older. On equal
// times, or with a missing source, it returns false and the target stays as it was.
TEST_F(DataFolderTest, CopyIfNewer) {
    struct Case {
        const char* name;
        std::optional<int> targetAge;  // hours ago; nullopt: no target
        bool copies;
    };
    const int sourceAge = 10;
    const std::vector<Case> cases = {
        {"missing target", std::nullopt, true},
        {"older target", 20, true},
        {"newer target", 5, false},
        {"same time", sourceAge, false},
    };
    const std::string source = root() + "quelle.ini";
    const std::string target = root() + "ziel.ini";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(target);
        const auto sourceTime = writeAged(source, "Quelle", sourceAge);
        std::optional<fs::file_time_type> targetTime;
        if (c.targetAge)
            targetTime = writeAged(target, "Ziel", *c.targetAge);

        EXPECT_EQ(CopyIfNewer(source, target), c.copies);
        EXPECT_EQ(readFile(target), c.copies ? "Quelle" : "Ziel");
        EXPECT_EQ(fs::last_write_time(target), c.copies ? sourceTime : *targetTime);
    }
    EXPECT_FALSE(CopyIfNewer(root() + "fehlt.ini", target));
    EXPECT_EQ(readFile(target), "Ziel");
}

TEST_F(DataFolderTest, RemoveFile) {
    writeFile(root() + "weg.ini", "x");
    // Removing an already missing file also counts as success.
    EXPECT_TRUE(RemoveFile(root() + "weg.ini"));
    EXPECT_FALSE(fileExists(root() + "weg.ini"));
    EXPECT_TRUE(RemoveFile(root() + "weg.ini"));

    // A link goes, the file it points to stays.
    writeFile(root() + "ziel.ini", "bleibt");
    fs::create_symlink(root() + "ziel.ini", root() + "verweis.ini");
    EXPECT_TRUE(RemoveFile(root() + "verweis.ini"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(root() + "verweis.ini")));
    EXPECT_EQ(readFile(root() + "ziel.ini"), "bleibt");

    // Folders are not files: left alone.
    fs::create_directories(root() + "ordner");
    // A folder is left in place and the call still returns true, so true means no file remains
    // there.
    EXPECT_TRUE(RemoveFile(root() + "ordner"));
    EXPECT_TRUE(fs::is_directory(root() + "ordner"));

    // A file that cannot be deleted.
    EXPECT_FALSE(RemoveFile("/proc/version"));
}

// ---------------------------------------------------------------- DateienMitPfadToItems

TEST_F(DataFolderTest, DateienMitPfadToItemsListsOrdinaryMatchingFiles) {
    // Only regular files and links to them match, compared by MatchesMaskNoCase. Hidden dot files,
    // folders and dangling links are left out. Each result carries the folder path, with a
    // separator added when the folder is given without one.
    const std::string folder = root() + "bilder";
    for (const char* name : {"a.jpg", "B.JPG", "c.Jpg", ".versteckt.jpg", "d.png", "e.jpeg", "f.jpg.txt"}) {
        writeFile(folder + "/" + name, "x");
    }
    fs::create_directories(folder + "/ordner.jpg");
    fs::create_symlink(folder + "/a.jpg", folder + "/verweis.jpg");
    fs::create_symlink(folder + "/fehlt.jpg", folder + "/kaputt.jpg");

    std::vector<std::string> list;
    DateienMitPfadToItems(folder, "*.jpg", &list, true);
    // The listing order is not fixed, hence the sort before comparing.
    std::sort(list.begin(), list.end());
    EXPECT_EQ(list, (std::vector<std::string>{folder + "/B.JPG", folder + "/a.jpg", folder + "/c.Jpg",
                                              folder + "/verweis.jpg"}));

    struct Case {
        std::string mask;
        std::vector<std::string> names;
    };
    const std::vector<Case> cases = {
        {"*.PNG", {"d.png"}},
        {"*.bmp", {}},
        {"?.jpeg", {"e.jpeg"}},
        {"*.*", {"B.JPG", "a.jpg", "c.Jpg", "d.png", "e.jpeg", "f.jpg.txt", "verweis.jpg"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        DateienMitPfadToItems(folder + "/", c.mask, &got, false);
        std::sort(got.begin(), got.end());
        std::vector<std::string> expected;
        for (const std::string& n : c.names)
            expected.push_back(folder + "/" + n);
        EXPECT_EQ(got, expected) << c.mask;
    }
}

TEST_F(DataFolderTest, DateienMitPfadToItemsClearFlag) {
    const std::string folder = root() + "bilder/";
    writeFile(folder + "a.png", "x");

    std::vector<std::string> list = {"vorher"};
    // Without the clear flag, matches are appended after what the list already held.
    DateienMitPfadToItems(folder, "*.png", &list, false);
    EXPECT_EQ(list, (std::vector<std::string>{"vorher", folder + "a.png"}));

    DateienMitPfadToItems(folder, "*.png", &list, true);
    EXPECT_EQ(list, (std::vector<std::string>{folder + "a.png"}));

    // A missing folder lists nothing; the clear flag still empties the list.
    DateienMitPfadToItems(root() + "fehlt", "*.png", &list, false);
    EXPECT_EQ(list.size(), 1u);
    DateienMitPfadToItems(root() + "fehlt", "*.png", &list, true);
    EXPECT_TRUE(list.empty());
}

// A null list is reported as an internal error through the bound presenter and ends in
// SilentAbort, rather than being dereferenced.
TEST_F(DataFolderTest, DateienMitPfadToItemsWithoutListIsAnInternalError) {
    EXPECT_THROW(DateienMitPfadToItems(root(), "*.jpg", nullptr, true), SilentAbort);
    ASSERT_EQ(presenter_.messages.size(), 1u);
    EXPECT_EQ(presenter_.messages[0].kind, MessageKind::Error);
    EXPECT_EQ(presenter_.messages[0].text,
              "Interner Fehler im Modul [zim_sys]\n\nDateienMitPfadToItems SL nicht zugewiesen.\n"
              "Benachrichtigen Sie bitte Ihren Systemadministrator.");
}

}  // namespace
}  // namespace zim
