#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/ini_file.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace zim {
namespace {

class IniFileTest : public test::TempHome {
protected:
    std::string path() const { return root() + "data.ini"; }
};

TEST_F(IniFileTest, MissingFileReadsAsEmpty) {
    IniFile ini(root() + "nicht-da.ini");
    EXPECT_EQ(ini.readString("Standard", "Modus", "x"), "x");
    EXPECT_EQ(ini.readInteger("Standard", "Modus", 7), 7);
    EXPECT_TRUE(ini.readSection("Termine").empty());
    EXPECT_FALSE(ini.sectionExists("Standard"));
}

TEST_F(IniFileTest, NamesCompareWithoutCaseAndBlanksAreTrimmed) {
    writeFile(path(), "[Standard]\n  Modus  =  2  \nFarbeHG= clTeal\n[termine]\n0000=a;b;\n");
    IniFile ini(path());
    EXPECT_EQ(ini.readInteger("STANDARD", "modus", 0), 2);
    EXPECT_EQ(ini.readString("standard", "FARBEHG", ""), "clTeal");
    EXPECT_EQ(ini.readSection("Termine"), std::vector<std::string>{"0000"});
}

TEST_F(IniFileTest, OnePairOfEnclosingQuotesIsDropped) {
    struct Case {
        const char* stored;
        const char* read;
    } cases[] = {{"\"/home/a b\"", "/home/a b"}, {"'x'", "x"},         {"\"\"a\"\"", "\"a\""},
                 {"\"open", "\"open"},           {"mixed'", "mixed'"}, {"\"", "\""}};
    for (const auto& c : cases) {
        writeFile(path(), std::string("[S]\nk=") + c.stored + "\n");
        IniFile ini(path());
        EXPECT_EQ(ini.readString("S", "k", ""), c.read) << c.stored;
    }
}

TEST_F(IniFileTest, IntegersAndBooleans) {
    struct Case {
        const char* text;
        int expected;
    } cases[] = {{"42", 42},
                 {"-7", -7},
                 {"+3", 3},
                 {"$1F", 31},
                 {"0x10", 16},
                 {"abc", -1},
                 {"", -1},
                 {"12abc", -1},
                 {"99999999999", -1},
                 {"$80000018", static_cast<int>(0x80000018u)},
                 {"-2147483648", INT32_MIN}};
    for (const auto& c : cases) {
        writeFile(path(), std::string("[S]\nk=") + c.text + "\n");
        IniFile ini(path());
        EXPECT_EQ(ini.readInteger("S", "k", -1), c.expected) << c.text;
    }
    writeFile(path(), "[S]\na=0\nb=5\nc=ja\n");
    IniFile ini(path());
    EXPECT_FALSE(ini.readBool("S", "a", true));
    EXPECT_TRUE(ini.readBool("S", "b", false));
    EXPECT_TRUE(ini.readBool("S", "c", true));
    EXPECT_FALSE(ini.readBool("S", "missing", false));
}

TEST_F(IniFileTest, KeysKeepFileOrderAndDuplicateSectionsAreMerged) {
    writeFile(path(), "[Termine]\nc=3\na=1\n[Standard]\nx=1\n[termine]\nb=2\nA=9\n");
    IniFile ini(path());
    EXPECT_EQ(ini.readSection("Termine"), (std::vector<std::string>{"c", "a", "b", "A"}));
    // The first occurrence of a key wins, as with the Windows profile functions.
    EXPECT_EQ(ini.readString("Termine", "a", ""), "1");
    EXPECT_EQ(ini.readString("Termine", "b", ""), "2");
    EXPECT_EQ(ini.readSections(), (std::vector<std::string>{"Termine", "Standard"}));
}

TEST_F(IniFileTest, UnknownLinesCommentsAndSectionsSurviveASave) {
    const std::string text =
        "; Kopfkommentar\n[Fremd]\nirgendwas ohne Gleichheitszeichen\n; "
        "Kommentar\nk=v\n\n[Standard]\nModus=1\n";
    writeFile(path(), text);
    IniFile ini(path());
    ini.writeString("Standard", "Modus", "2");
    ini.save();
    EXPECT_EQ(readFile(path()),
              "; Kopfkommentar\n[Fremd]\nirgendwas ohne Gleichheitszeichen\n; Kommentar\nk=v\n\n"
              "[Standard]\nModus=2\n");
}

TEST_F(IniFileTest, NewKeysGoToTheEndOfTheirSectionAndNewSectionsToTheEnd) {
    writeFile(path(), "[A]\nx=1\n\n[B]\ny=2\n");
    IniFile ini(path());
    ini.writeString("a", "z", "3");
    ini.writeString("C", "w", "4");
    EXPECT_EQ(ini.toText(), "[A]\nx=1\nz=3\n\n[B]\ny=2\n[C]\nw=4\n");
}

TEST_F(IniFileTest, EraseSectionAndDeleteKey) {
    writeFile(path(), "[Termine]\n0000=a\n[Standard]\nx=1\ny=2\n[TERMINE]\n0001=b\n");
    IniFile ini(path());
    ini.eraseSection("termine");
    ini.deleteKey("Standard", "X");
    EXPECT_FALSE(ini.sectionExists("Termine"));
    EXPECT_EQ(ini.toText(), "[Standard]\ny=2\n");
    ini.writeString("Termine", "0000", "neu");
    EXPECT_EQ(ini.readSection("Termine"), std::vector<std::string>{"0000"});
}

// Every name and value stands on one line of its own: what would end the line early (and so
// start another, perhaps a section header or a key of its own) or be read back as something
// else is refused, the file in memory stays as it was, and the message names the cause.
TEST_F(IniFileTest, WritesThatWouldStartALineAreRefused) {
    const std::string text = "[Standard]\nGrafikD=alt.jpg\n";
    writeFile(path(), text);
    using namespace std::string_literals;
    const std::string evil = "Urlaub\n[Standard]\nWallpaperBefehl=sh -c \"cd;touch GEHACKT\"\n.jpg";
    struct Case {
        std::string section, key, value, cause;
    } cases[] = {
        {"Standard", "GrafikD", evil, "der Wert von GrafikD in [Standard] enthält einen Zeilenumbruch"},
        {"Standard", "GrafikD", "a\rb", "der Wert von GrafikD in [Standard] enthält einen Zeilenumbruch"},
        {"Standard", "GrafikD", "a\0b"s, "der Wert von GrafikD in [Standard] enthält ein Nullzeichen"},
        {"Standard", "Neu\nWallpaperBefehl", "x", "ein Schlüssel in [Standard] enthält einen Zeilenumbruch"},
        {"Standard", "a\0b"s, "x", "ein Schlüssel in [Standard] enthält ein Nullzeichen"},
        {"Standard", "a=b", "x", "der Schlüssel a=b in [Standard] enthält \"=\""},
        {"Standard", "[Fremd]", "x", "der Schlüssel [Fremd] in [Standard] beginnt mit \"[\""},
        {"Standard", " ;Kommentar", "x", "der Schlüssel ;Kommentar in [Standard] beginnt mit \";\""},
        {"Neu\r\nx", "k", "x", "ein Abschnittsname enthält einen Zeilenumbruch"},
        {"a]b", "k", "x", "der Abschnittsname a]b enthält \"]\""},
    };
    for (const Case& c : cases) {
        IniFile ini(path());
        try {
            ini.writeString(c.section, c.key, c.value);
            ADD_FAILURE() << "written: " << c.cause;
        } catch (const IniValueError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "nach " + path() + " kann nicht geschrieben werden (" + c.cause + ")");
            EXPECT_EQ(e.path(), path());
        }
        EXPECT_EQ(ini.toText(), text) << c.cause;
        EXPECT_FALSE(ini.modified()) << c.cause;
    }
    // Numbers and booleans go the same way; what is left of a key or value is stored as given.
    IniFile ini(path());
    EXPECT_THROW(ini.writeInteger("Standard", "a\nb", 1), IniValueError);
    EXPECT_THROW(ini.writeBool("Standard\n", "b", true), IniWriteError);
    ini.writeString("Standard", "GrafikD", "; [nicht] = neu\ttab");
    ini.writeString("Standard", "Zahl ; mit [Klammer]", "");
    ini.save();
    EXPECT_EQ(readFile(path()), "[Standard]\nGrafikD=; [nicht] = neu\ttab\nZahl ; mit [Klammer]=\n");
    const IniFile back(path());
    EXPECT_EQ(back.readString("Standard", "GrafikD", ""), "; [nicht] = neu\ttab");
    EXPECT_EQ(back.readSection("Standard"), (std::vector<std::string>{"GrafikD", "Zahl ; mit [Klammer]"}));
}

TEST_F(IniFileTest, LineEndsOfTheFileAreKept) {
    writeFile(path(), "[S]\r\nk=v\r\n");
    IniFile ini(path());
    EXPECT_EQ(ini.readString("S", "k", ""), "v");
    ini.writeString("S", "n", "w");
    ini.save();
    EXPECT_EQ(readFile(path()), "[S]\r\nk=v\r\nn=w\r\n");
}

// Found by fuzzing: stray carriage returns before a line end changed the file at every save.
TEST_F(IniFileTest, StrayCarriageReturnsBeforeALineEndGoAtTheFirstSave) {
    writeFile(path(), "[S]\r\r\r\nk=v\r\r\n; x\ry\r\r\nl=w\r \r\n=\r \r\n");
    IniFile ini(path());
    EXPECT_EQ(ini.readString("S", "k", ""), "v");
    EXPECT_EQ(ini.readString("S", "l", ""), "w");
    ini.save();
    const std::string once = readFile(path());
    EXPECT_EQ(once, "[S]\r\nk=v\r\n; x\ry\r\nl=w\r\n=\r\n");
    IniFile again(path());
    again.save();
    EXPECT_EQ(readFile(path()), once);
}

TEST_F(IniFileTest, Windows1252FilesStayWindows1252AndUtf8StaysUtf8) {
    // "Thüringen" and "Geburtstag Jürgen" in Windows-1252.
    writeFile(path(), "[Standard]\nName=Th\xFCringen\n[Notiz]\n0000=\x80 5\n");
    {
        IniFile ini(path());
        EXPECT_EQ(ini.readString("Standard", "Name", ""), "Thüringen");
        EXPECT_EQ(ini.readString("Notiz", "0000", ""), "€ 5");
        ini.writeString("Notiz", "0001", "Grüße");
        ini.save();
    }
    EXPECT_EQ(readFile(path()),
              "[Standard]\nName=Th\xFCringen\n[Notiz]\n0000=\x80 5\n0001=Gr\xFC\xDF"
              "e\n");

    writeFile(path(), "\xEF\xBB\xBF[Standard]\nName=Thüringen\n");
    {
        IniFile ini(path());
        EXPECT_EQ(ini.readString("Standard", "Name", ""), "Thüringen");
        ini.writeString("Standard", "Name", "Bayern ✓");
        ini.save();
    }
    EXPECT_EQ(readFile(path()), "\xEF\xBB\xBF[Standard]\nName=Bayern ✓\n");
}

// Windows-1252 leaves 0x81, 0x8D, 0x8F, 0x90 and 0x9D unassigned; a file that holds them is
// still Windows-1252 (they are no UTF-8), and a save writes them back as they stood.
TEST_F(IniFileTest, UnassignedWindows1252BytesSurviveLoadAndSave) {
    const std::string text =
        "[Notiz]\r\n0000=a\x81"
        "b\x8D"
        "c\x8F"
        "d\x90"
        "e\x9D"
        "f \xE4\x80\r\n";
    writeFile(path(), text);
    {
        IniFile ini(path());
        const std::string value = ini.readString("Notiz", "0000", "");
        EXPECT_EQ(value, "a\u0081b\u008Dc\u008Fd\u0090e\u009Df ä€");
        ini.writeString("Notiz", "0001", value);
        ini.save();
    }
    const std::string line =
        "a\x81"
        "b\x8D"
        "c\x8F"
        "d\x90"
        "e\x9D"
        "f \xE4\x80";
    EXPECT_EQ(readFile(path()), "[Notiz]\r\n0000=" + line + "\r\n0001=" + line + "\r\n");
}

// A data file that is a link to a file not made yet: the link stays and its target is written.
TEST_F(IniFileTest, ADanglingLinkStaysALinkAndItsTargetIsWritten) {
    fs::create_directories(root() + "echt");
    const std::string link = root() + "verweis.ini";
    fs::create_symlink("echt/daten.ini", link);
    IniFile ini(link);
    EXPECT_TRUE(ini.readSections().empty());
    ini.writeString("Standard", "TagRand", "3");
    ini.save();
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), "echt/daten.ini");
    EXPECT_EQ(readFile(root() + "echt/daten.ini"), "[Standard]\nTagRand=3\n");
    ini.writeString("Standard", "TagRand", "4");
    ini.save();
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(IniFile(link).readString("Standard", "TagRand", ""), "4");
}

TEST_F(IniFileTest, HandEditedJunkNeverFails) {
    std::string junk = "[Termine]\n0000=ok;\n";
    static const char kBinary[] = "\0\x01\xFF\xFE[\n=\n==\n[]\n[ohne Ende\n";
    junk += std::string(kBinary, sizeof kBinary - 1);
    junk += "[Termine]\nlang=" + std::string(1 << 20, 'x') + "\n";
    junk += "[Termine]\n0001=zwei;\n";
    writeFile(path(), junk);
    IniFile ini(path());
    EXPECT_EQ(ini.readString("Termine", "0000", ""), "ok;");
    EXPECT_EQ(ini.readString("Termine", "lang", "").size(), size_t{1} << 20);
    EXPECT_EQ(ini.readSection("Termine").back(), "0001");
    ini.save();
    IniFile again(path());
    EXPECT_EQ(again.readString("Termine", "lang", "").size(), size_t{1} << 20);
    EXPECT_EQ(again.readString("Termine", "0001", ""), "zwei;");
}

TEST_F(IniFileTest, FailedSaveLeavesTheOldFileWholeAndNamesThePath) {
    writeFile(path(), "[S]\nk=alt\n");
    fs::permissions(path(), fs::perms::owner_read | fs::perms::group_read);
    IniFile ini(path());
    ini.writeString("S", "k", "neu");
    try {
        ini.save();
        FAIL() << "save into a read-only file succeeded";
    } catch (const IniWriteError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "nach " + path() + " kann nicht geschrieben werden (die Datei ist schreibgeschützt)");
    }
    EXPECT_EQ(readFile(path()), "[S]\nk=alt\n");
    EXPECT_TRUE(ini.modified());
    // No temporary file is left behind.
    int files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(root()))
        files += e.is_regular_file();
    EXPECT_EQ(files, 1);

    IniFile elsewhere("/proc/zimWandblatt-test.ini");
    elsewhere.writeString("S", "k", "v");
    EXPECT_THROW(elsewhere.save(), IniWriteError);
}

// The message of a failed save names the cause after the path. A full disk is a small tmpfs.
TEST_F(IniFileTest, AFailedSaveSaysWhy) {
    const std::string full = root() + "voll/";
    fs::create_directories(full);
    const std::string text = "[S]\nk=alt\n";
    const std::optional<std::string> report = test::RunOnSmallDisk(full, "64k", [&] {
        std::string message;
        {
            std::ofstream(full + "daten.ini", std::ios::binary) << text;
            IniFile ini(full + "daten.ini");
            ini.writeString("S", "k", std::string(200000, 'x'));
            try {
                ini.save();
            } catch (const IniWriteError& e) {
                message = e.what();
            }
        }
        std::string left;
        for (const auto& entry : fs::directory_iterator(full))
            left += " " + entry.path().filename().string();
        std::ifstream in(full + "daten.ini", std::ios::binary);
        const std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return message + "\n" + left + "\n" + (after == text ? "unverändert" : "verändert");
    });
    if (!report)
        GTEST_SKIP() << "no mount namespace for the full disk";
    EXPECT_EQ(*report, "nach " + full +
                           "daten.ini kann nicht geschrieben werden (kein Platz mehr auf dem Datenträger)\n"
                           " daten.ini\nunverändert");

    // A file size limit stands for a file too large for its file system.
    writeFile(path(), text);
    IniFile ini(path());
    ini.writeString("S", "k", std::string(100000, 'x'));
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 4096;
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string message;
    try {
        ini.save();
    } catch (const IniWriteError& e) {
        message = e.what();
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(message, "nach " + path() + " kann nicht geschrieben werden (Datei zu groß)");
    EXPECT_EQ(readFile(path()), text);
}

TEST_F(IniFileTest, SaveKeepsPermissionsAndCreatesNewFiles) {
    IniFile ini(path());
    ini.writeString("S", "k", "v");
    ini.save();
    EXPECT_EQ(readFile(path()), "[S]\nk=v\n");
    fs::permissions(path(), fs::perms::owner_read | fs::perms::owner_write);
    ini.writeString("S", "k", "w");
    ini.save();
    EXPECT_EQ(fs::status(path()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace
}  // namespace zim
