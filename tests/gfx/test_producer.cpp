// The wallpaper producer: settings from the data file, the three productions, the output
// file and its installation, and the picture sets (rotation, next picture, per-picture
// designs, thumbnails). Every test runs in a temporary home with a fake gsettings on PATH.

#include "core/gfx/producer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QGuiApplication>
#include <QImage>
#include <QString>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/command_line.h"
#include "core/data_folder.h"
#include "core/gfx/canvas.h"
#include "core/gfx/pictures.h"
#include "platform/folders.h"
#include "platform/ini_file.h"
#include "platform/messages.h"
#include "support/gui_support.h"
#include "support/test_support.h"
#include "support/wallpaper_run.h"

namespace zim {
namespace {

namespace fs = std::filesystem;

// Painting needs a QGuiApplication; one for the whole program.
[[maybe_unused]] ::testing::Environment* const kGui =
    ::testing::AddGlobalTestEnvironment(new test::ApplicationEnvironment<QGuiApplication>);

using test::ColorText;
using test::LineHeight;
using test::Near;

// The test colours: kGrey is the data file's default background (FarbeHG in writeData), and
// kNormal is the day-cell colour of the DayPictures grid.
const QRgb kRed = qRgb(220, 0, 0);
const QRgb kGreen = qRgb(0, 200, 0);
const QRgb kBlue = qRgb(0, 0, 230);
const QRgb kGrey = qRgb(64, 64, 64);
const QRgb kYellow = qRgb(250, 240, 0);
const QRgb kNormal = qRgb(200, 210, 220);

// A small one-coloured picture; the extension chooses BMP, PNG or JPEG.
void WritePicture(const std::string& path, QRgb colour, int size = 20) {
    // Missing folders are made first, so callers can name pictures in folders that do not exist
    // yet.
    fs::create_directories(fs::path(path).parent_path());
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(colour);
    const std::string ext = fs::path(path).extension().string();
    // Only these three spellings choose BMP, and only .png and .PNG choose PNG. Every other
    // extension, .jpg and .JPG included, gives a JPEG at quality 95.
    if (ext == ".bmp" || ext == ".BMP" || ext == ".Bmp") {
        WriteBmp(image, path);
    } else if (ext == ".png" || ext == ".PNG") {
        WritePng(image, path);
    } else {
        WriteJpeg(image, path, 95);
    }
}

// Reads an output picture: a BMP with Qt's own reader, anything else with libjpeg.
QImage ReadOutput(const std::string& path) {
    // Only a lower-case .bmp goes to Qt's reader; the producer's JPEG output is read with
    // LoadJpeg.
    if (fs::path(path).extension() == ".bmp")
        return QImage(QString::fromStdString(path));
    QImage image;
    LoadJpeg(image, path);
    return image;
}

using test::Keys;

// out_, dataFile_, messages_ and the registry and tool-log readers are used here without being
// declared, so they come from WallpaperRunHome.
class Producer : public test::WallpaperRunHome {
protected:
    // A data file with a small wallpaper and the calendar out of the way, plus `keys`.
    void writeData(const Keys& keys, const std::string& moreSections = "") {
        // The defaults give a 320 × 240 BMP on grey, with the calendar at 400, 300, outside the
        // wallpaper, and the background picture at 10, 10. An entry in keys replaces the default
        // of the same name.
        Keys all = {{"Breite", "320"},
                    {"Hoehe", "240"},
                    {"Ausgabeverzeichnis", out_},
                    {"AusgabeAls", "0"},
                    {"FarbeHG", ColorText(kGrey)},
                    {"XOffset", "400"},
                    {"YOffset", "300"},
                    {"GrafikX", "10"},
                    {"GrafikY", "10"}};
        for (const auto& [k, v] : keys)
            all[k] = v;
        WriteIni(dataFile_, all, moreSections);
    }

    // These are the names the producer writes in the output folder. OutputFile keeps the .bmp name
    // even when a JPEG is written, as the first test shows.
    std::string bmp() const { return out_ + "zimWandblatt.bmp"; }
    std::string jpg() const { return out_ + "zimWandblatt.jpg"; }

    bool gsettingsShowed(const std::string& file) const {
        const std::string uriStart = "gsettings|set|org.gnome.desktop.background|picture-uri|'file://" +
                                     fs::path(file).parent_path().string() + "/" +
                                     fs::path(file).stem().string() + "-";
        const std::string ext = fs::path(file).extension().string() + "'";
        for (const std::string& line : toolCalls()) {
            if (line.starts_with(uriStart) && line.ends_with(ext))
                return true;
        }
        return false;
    }

    // A day-fill callback that counts the painted days.
    TDayFill countingFill() {
        // The lambda captures this, so the callback must not outlive the fixture. Each test resets
        // filledDays_ before a production it counts.
        return [this](TKalenderTagRecord&) { ++filledDays_; };
    }

    int filledDays_ = 0;
};

// ---------------------------------------------------------------------------------------
// Output file, output folder and installation

struct OutputCase {
    // An empty ausgabeAls leaves AusgabeAls out of the data file. trailingSlash chooses whether
    // Ausgabeverzeichnis ends in a slash, and jpeg is the expected output kind.
    const char* name;
    std::optional<std::string> ausgabeAls;
    bool trailingSlash;
    bool jpeg;
};

TEST_F(Producer, OutputKindChoosesTheFileAndEveryProductionInstallsIt) {
    // Among these values only 1 and 257 give a JPEG; 0, 2 and a missing key give a BMP.
    const std::vector<OutputCase> cases = {
        {"AusgabeAls=1", "1", true, true},      {"AusgabeAls=0", "0", true, false},
        {"AusgabeAls=2", "2", false, false},    {"AusgabeAls missing", std::nullopt, false, false},
        {"AusgabeAls=257", "257", false, true},
    };
    for (const OutputCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty output folder and an empty tool log, so the file checks
        // and gsettingsShowed see only this production.
        fs::remove_all(out_);
        fs::create_directories(out_);
        fs::remove(toolLog());
        // out_ ends in a slash. Without trailingSlash its last character is cut off, and
        // OutputFolder must still come back with the slash.
        const std::string folder = c.trailingSlash ? out_ : out_.substr(0, out_.size() - 1);
        writeData({{"AusgabeAls", c.ausgabeAls}, {"Ausgabeverzeichnis", folder}});

        TzimWandblattIni producer(dataFile_);
        EXPECT_EQ(producer.OutputFolder, out_);
        EXPECT_EQ(producer.OutputFile, out_ + "zimWandblatt.bmp");
        filledDays_ = 0;
        ASSERT_TRUE(producer.Produce(countingFill()));

        const std::string written = c.jpeg ? jpg() : bmp();
        EXPECT_TRUE(fileExists(written));
        EXPECT_FALSE(fileExists(c.jpeg ? bmp() : jpg()));
        const std::string bytes = readFile(written);
        // The file's first bytes must match its kind. A JPEG must also carry the baseline frame
        // marker and lack the progressive one.
        EXPECT_TRUE(c.jpeg ? bytes.starts_with("\xFF\xD8\xFF") : bytes.starts_with("BM"));
        if (c.jpeg) {
            EXPECT_NE(bytes.find("\xFF\xC0"), std::string::npos);  // baseline, not progressive
            EXPECT_EQ(bytes.find("\xFF\xC2"), std::string::npos);
        }
        const QImage image = ReadOutput(written);
        EXPECT_EQ(image.size(), QSize(320, 240));
        // Only the background colour paints pixel (300, 200); the JPEG case allows 6 per channel
        // for compression.
        EXPECT_TRUE(Near(image.pixel(300, 200), kGrey, c.jpeg ? 6 : 0));
        EXPECT_EQ(registry("Wallpaper"), written);
        EXPECT_EQ(registry("TileWallpaper"), "0");
        EXPECT_TRUE(gsettingsShowed(written)) << readFile(toolLog());
        // The painter had the callback for the 28 days and lost it with the canvas afterwards.
        EXPECT_EQ(filledDays_, 28);
        EXPECT_FALSE(producer.DayFill);
        EXPECT_EQ(producer.Canvas_, nullptr);
        EXPECT_TRUE(messages_.messages.empty());
    }
}

TEST_F(Producer, TheOtherProductionsInstallWithoutTileToo) {
    // With two pictures in GrafikV, both other productions go through the same installation, and
    // each sets TileWallpaper to 0.
    WritePicture(pictures() + "a.bmp", kRed);
    WritePicture(pictures() + "b.bmp", kGreen);
    writeData({{"AusgabeAls", "1"}, {"GrafikV", pictures()}});
    TzimWandblattIni producer(dataFile_);
    producer.ProduceForDate(nullptr, 45292);
    EXPECT_EQ(registry("Wallpaper"), jpg());
    EXPECT_EQ(registry("TileWallpaper"), "0");
    // The JPEG and the registry file are removed in between. This shows that ProduceNextPicture
    // itself writes and installs the wallpaper, rather than relying on the ProduceForDate before
    // it.
    fs::remove(jpg());
    fs::remove(UserConfigFolder() + "zimWandblatt/registry.ini");
    producer.ProduceNextPicture(nullptr, 45292);
    EXPECT_TRUE(fileExists(jpg()));
    EXPECT_EQ(registry("Wallpaper"), jpg());
    EXPECT_EQ(registry("TileWallpaper"), "0");
}

// A way to break the output folder, together with the exact error text that Produce must report
// for it.
struct FolderCase {
    const char* name;
    std::function<void()> prepare;
    std::string expectedMessage;
};

TEST_F(Producer, AnUnusableOutputFolderIsReportedAndNothingIsWritten) {
    // blocker is a regular file, so no folder below it can ever be made.
    const std::string blocker = root() + "a-file";
    writeFile(blocker, "x");
    const std::vector<FolderCase> cases = {
        {"empty Ausgabeverzeichnis",
         [this] {
             // An empty Ausgabeverzeichnis leaves an empty path between the message's two line
             // breaks.
             writeData({{"Ausgabeverzeichnis", ""}});
         },
         "Das Verzeichnis\n\nwurde nicht gefunden."},
        {"no data file", [] {}, "Das Verzeichnis\n\nwurde nicht gefunden."},
        {"folder below a regular file",
         [&] {
             writeData({{"Ausgabeverzeichnis", blocker + "/sub"}});
         },
         "Das Verzeichnis\n" + blocker + "/sub/\nwurde nicht gefunden."},
        {"read-only folder",
         [this] {
             // /proc serves as a folder that exists but cannot be written.
             writeData({{"Ausgabeverzeichnis", "/proc"}});
         },
         "Sie haben keine Schreibrechte für das Verzeichnis\n/proc/"},
        {"default folder not yet made",
         [this] {
             // With the key left out, the producer falls back on .zimWandblatt below documents(),
             // which this case has not made.
             writeData({{"Ausgabeverzeichnis", std::nullopt}});
         },
         "Das Verzeichnis\n" + documents() + ".zimWandblatt/\nwurde nicht gefunden."},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The data file, tool log and messages are reset before prepare. The no-data-file case
        // therefore runs with no data file at all, and every case sees only its own message.
        fs::remove(dataFile_);
        fs::remove(toolLog());
        messages_.messages.clear();
        c.prepare();
        TzimWandblattIni producer(dataFile_);
        filledDays_ = 0;
        // A bad folder makes Produce return false with exactly one error message, before any day
        // is filled, any file is written or gsettings is called.
        EXPECT_FALSE(producer.Produce(countingFill()));
        ASSERT_EQ(messages_.messages.size(), 1u);
        EXPECT_EQ(messages_.messages[0].kind, MessageKind::Error);
        EXPECT_EQ(messages_.messages[0].text, c.expectedMessage);
        EXPECT_EQ(filledDays_, 0);
        EXPECT_FALSE(producer.DayFill);
        EXPECT_TRUE(FilesIn(out_).empty());
        // These bare names are checked in the working folder, so nothing falls back to writing
        // there.
        EXPECT_FALSE(fileExists("zimWandblatt.bmp"));
        EXPECT_FALSE(fileExists("zimWandblatt.jpg"));
        EXPECT_EQ(registry("Wallpaper"), "<none>");
        EXPECT_TRUE(toolCalls().empty());
    }
}

TEST_F(Producer, TheDefaultOutputFolderIsUsedOnceItExists) {
    // The same key is left out as above, but once the folder exists the production succeeds and
    // installs the file in it.
    writeData({{"Ausgabeverzeichnis", std::nullopt}});
    const std::string folder = documents() + ".zimWandblatt/";
    fs::create_directories(folder);
    TzimWandblattIni producer(dataFile_);
    ASSERT_TRUE(producer.Produce(nullptr));
    EXPECT_TRUE(fileExists(folder + "zimWandblatt.bmp"));
    EXPECT_EQ(registry("Wallpaper"), folder + "zimWandblatt.bmp");
}

TEST_F(Producer, ProductionsForADateRaiseTheWriteFailureAfterCleaningUp) {
    const std::string blocker = root() + "a-file";
    writeFile(blocker, "x");
    writeData({{"Ausgabeverzeichnis", blocker + "/sub"}});
    TzimWandblattIni producer(dataFile_);
    // Unlike Produce, ProduceForDate lets the failure to make the folder escape as an exception.
    // It still clears DayFill and Canvas_ and installs nothing.
    EXPECT_THROW(producer.ProduceForDate(countingFill(), 45292), std::exception);
    EXPECT_FALSE(producer.DayFill);
    EXPECT_EQ(producer.Canvas_, nullptr);
    EXPECT_EQ(registry("Wallpaper"), "<none>");
    EXPECT_TRUE(toolCalls().empty());
}

TEST_F(Producer, WithoutAnyOutputFolderNothingLandsInTheWorkingFolder) {
    // No data file: the navigator's productions have no folder to write to.
    struct WorkingFolder {
        // The default member initializer runs before the constructor body, so previous holds the
        // old working folder before it is changed. The destructor restores it when the block ends,
        // also after an exception.
        fs::path previous = fs::current_path();
        explicit WorkingFolder(const fs::path& folder) { fs::current_path(folder); }
        ~WorkingFolder() { fs::current_path(previous); }
    };
    fs::create_directories(root() + "cwd");
    {
        const WorkingFolder cwd(root() + "cwd");
        TzimWandblattIni producer(dataFile_);
        // With no data file OutputFolder is empty, so a bare file name would land in the working
        // folder. The day picture file is then empty, and ProduceForDate throws instead of
        // writing.
        EXPECT_EQ(producer.OutputFolder, "");
        producer.MitTagesHintergrundbild = true;
        producer.PictureList = {pictures() + "a.bmp"};
        WritePicture(pictures() + "a.bmp", kRed);
        EXPECT_EQ(producer.DayPictureFile(45292), "");
        EXPECT_THROW(producer.ProduceForDate(nullptr, 45292), std::exception);
    }
    EXPECT_TRUE(FilesIn(root() + "cwd").empty());
    EXPECT_EQ(registry("Wallpaper"), "<none>");
}

TEST_F(Producer, SetOutputFolderAddsTheSeparatorOnlyWhenNeeded) {
    TzimWandblattIni producer(dataFile_);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""}, {"/a/b", "/a/b/"}, {"/a/b/", "/a/b/"}, {"rel", "rel/"}};
    for (const auto& [given, folder] : cases) {
        producer.SetOutputFolder(given);
        EXPECT_EQ(producer.OutputFolder, folder) << given;
        EXPECT_EQ(producer.OutputFile, folder + "zimWandblatt.bmp") << given;
    }
}

// ---------------------------------------------------------------------------------------
// Settings

TEST_F(Producer, FederalStateCodesAreLookedUpExactly) {
    // The code is matched case-sensitively, so "by" is not BY. An unknown or empty code leaves the
    // fresh producer's BW, while a missing key yields SN.
    const std::vector<std::pair<std::optional<std::string>, TBundesLand>> cases = {
        {"XX", TBundesLand::BW}, {std::nullopt, TBundesLand::SN}, {"BY", TBundesLand::BY},
        {"by", TBundesLand::BW}, {"TH", TBundesLand::TH},         {"", TBundesLand::BW},
    };
    for (const auto& [code, state] : cases) {
        writeData({{"Bundesland", code}});
        const TzimWandblattIni producer(dataFile_);
        EXPECT_EQ(producer.Bundesland, state) << code.value_or("<missing>");
    }
    // A later unknown code keeps what the producer had.
    writeData({{"Bundesland", "HE"}});
    // A producer that has read HE keeps it when ReadSettings then meets the unknown XX. An unknown
    // code changes nothing rather than resetting to BW.
    TzimWandblattIni producer(dataFile_);
    writeData({{"Bundesland", "XX"}});
    producer.ReadSettings();
    EXPECT_EQ(producer.Bundesland, TBundesLand::HE);
}

TEST_F(Producer, WithoutADataFileTheSettingsStayAtTheirDefaults) {
    const TzimWandblattIni producer(dataFile_);
    // A missing data file leaves these settings at the constructor's starting values, and only
    // DataFile takes the given path.
    EXPECT_EQ(producer.DataFile, dataFile_);
    EXPECT_EQ(producer.OutputKind, 1);
    EXPECT_EQ(producer.OutputFolder, "");
    EXPECT_TRUE(producer.PictureList.empty());
    EXPECT_EQ(producer.NextPicturePosition, 0);
    EXPECT_EQ(producer.Bundesland, TBundesLand::BW);
    EXPECT_EQ(producer.Modus, 1);
}

TEST_F(Producer, ASinglePictureWinsOverTheFolderWhenItExists) {
    WritePicture(pictures() + "a.bmp", kRed);
    WritePicture(pictures() + "b.bmp", kGreen);
    const std::string single = root() + "single/one.bmp";
    WritePicture(single, kBlue);

    // A GrafikD file that exists makes the list that one picture, and the GrafikV folder is not
    // listed.
    writeData({{"GrafikD", single}, {"GrafikV", pictures()}});
    TzimWandblattIni producer(dataFile_);
    EXPECT_EQ(producer.PictureList, std::vector<std::string>{single});

    // Once GrafikD names a missing file, ReadSettings lists the folder instead, sorted by name.
    writeData({{"GrafikD", root() + "single/gone.bmp"}, {"GrafikV", pictures()}});
    producer.ReadSettings();
    EXPECT_EQ(producer.PictureList, (std::vector<std::string>{pictures() + "a.bmp", pictures() + "b.bmp"}));

    // Neither names anything (the editor's prompts): the list stays as it was.
    writeData(
        {{"GrafikD", "(Bitte Hintergrundbild wählen...)"}, {"GrafikV", "(Bitte Verzeichnis wählen...)"}});
    // Neither prompt text names a file or folder. An existing producer therefore keeps its
    // previous list, while a fresh one starts empty.
    producer.ReadSettings();
    EXPECT_EQ(producer.PictureList, (std::vector<std::string>{pictures() + "a.bmp", pictures() + "b.bmp"}));
    const TzimWandblattIni fresh(dataFile_);
    EXPECT_TRUE(fresh.PictureList.empty());
}

TEST_F(Producer, ReadNoteTakesTheValuesOfSectionNotizInFileOrder) {
    // The values come back in line order, z before a. The empty value of 0003 is kept as an empty
    // line.
    writeData({}, "[Notiz]\nz=erste Zeile\na=zweite Zeile\n0003=\n");
    const TzimWandblattIni producer(dataFile_);
    EXPECT_EQ(producer.NoteLines, (std::vector<std::string>{"erste Zeile", "zweite Zeile", ""}));

    const IniFile ini(dataFile_);
    std::vector<std::string> lines = {"old"};
    // The static form leaves the vector alone when given no ini and accepts a null vector. With
    // both it replaces rather than appends, so "old" is gone and three lines remain.
    TzimWandblattIni::ReadNote(nullptr, &lines);
    EXPECT_EQ(lines, std::vector<std::string>{"old"});
    TzimWandblattIni::ReadNote(&ini, nullptr);
    TzimWandblattIni::ReadNote(&ini, &lines);
    EXPECT_EQ(lines.size(), 3u);
}

// ---------------------------------------------------------------------------------------
// Background pictures

TEST_F(Producer, WithoutPicturesTheCalendarIsPaintedOnTheBackgroundColour) {
    // GrafikV names a missing folder, so the list is empty. Both a point near the picture position
    // and one at the top right show the background colour.
    writeData({{"GrafikV", root() + "no-such-folder"}});
    TzimWandblattIni producer(dataFile_);
    ASSERT_TRUE(producer.Produce(nullptr));
    QImage image = ReadOutput(bmp());
    EXPECT_TRUE(Near(image.pixel(15, 15), kGrey));
    EXPECT_TRUE(Near(image.pixel(300, 5), kGrey));

    // Every production reads the data file again.
    writeData({{"FarbeHG", ColorText(kYellow)}});
    ASSERT_TRUE(producer.Produce(nullptr));
    image = ReadOutput(bmp());
    EXPECT_TRUE(Near(image.pixel(15, 15), kYellow));

    // With no picture the next-picture step does nothing at all.
    fs::remove(bmp());
    fs::remove(UserConfigFolder() + "zimWandblatt/registry.ini");
    fs::remove(toolLog());
    filledDays_ = 0;
    producer.ProduceNextPicture(countingFill(), 45292);
    EXPECT_FALSE(fileExists(bmp()));
    EXPECT_EQ(filledDays_, 0);
    EXPECT_EQ(producer.NextPicturePosition, 0);
    EXPECT_EQ(registry("Wallpaper"), "<none>");
    EXPECT_TRUE(toolCalls().empty());
}

TEST_F(Producer, NextPictureStepsThroughTheListWithEachPicturesDesign) {
    const std::string folder = root() + "set";
    // Three pictures of different formats sit in one folder and are listed as a.bmp, b.jpg and
    // c.png.
    WritePicture(folder + "/a.bmp", kRed);
    WritePicture(folder + "/b.jpg", kGreen);
    WritePicture(folder + "/c.png", kBlue);
    // b has a design of its own; the others show the data file's.
    writeFile(documents() + "zimWandblatt/b.ini", "[Standard]\nFarbeHG=" + ColorText(kYellow) + "\n");
    writeData({{"GrafikV", folder}});
    TzimWandblattIni producer(dataFile_);
    ASSERT_EQ(producer.PictureList.size(), 3u);

    struct Shown {
        int position;
        QRgb picture;
        QRgb background;
    };
    // NextPicturePosition starts at 0, so the first step shows b at position 1, then c, then wraps
    // to a at 0 and comes back to b. Only b's design changes the background, to yellow.
    const std::vector<Shown> expected = {
        {1, kGreen, kYellow}, {2, kBlue, kGrey}, {0, kRed, kGrey}, {1, kGreen, kYellow}};
    for (const Shown& e : expected) {
        SCOPED_TRACE(e.position);
        producer.ProduceNextPicture(nullptr, 45292);
        EXPECT_EQ(producer.NextPicturePosition, e.position);
        EXPECT_EQ(producer.BackgroundPicture, producer.PictureList[static_cast<size_t>(e.position)]);
        const QImage image = ReadOutput(bmp());
        // Point (20, 20) lies inside the 20-point picture placed at 10, 10, and the tolerance of 8
        // covers JPEG decoding. Point (300, 200) lies outside the picture and shows the
        // background.
        EXPECT_TRUE(Near(image.pixel(20, 20), e.picture, 8));
        EXPECT_TRUE(Near(image.pixel(300, 200), e.background));
    }

    // The date rotation is not affected: 45294 mod 3 = 0.
    producer.ProduceForDate(nullptr, 45294);
    EXPECT_TRUE(Near(ReadOutput(bmp()).pixel(20, 20), kRed, 8));
    // ProduceForDate leaves NextPicturePosition at 1. The next date, 45293 mod 3 = 2, shows c on
    // grey, and the following step goes on from 1 to 2.
    EXPECT_EQ(producer.NextPicturePosition, 1);
    producer.ProduceForDate(nullptr, 45293);
    EXPECT_TRUE(Near(ReadOutput(bmp()).pixel(20, 20), kBlue, 8));
    EXPECT_TRUE(Near(ReadOutput(bmp()).pixel(300, 200), kGrey));
    producer.ProduceNextPicture(nullptr, 45292);
    EXPECT_EQ(producer.NextPicturePosition, 2);
}

TEST_F(Producer, ProduceShowsThePictureOfTodayWithItsDesign) {
    const std::string folder = root() + "set/";
    WritePicture(folder + "a.bmp", kRed);
    WritePicture(folder + "b.bmp", kGreen);
    WritePicture(folder + "c.bmp", kBlue);
    writeFile(documents() + "zimWandblatt/b.ini", "[Standard]\nFarbeHG=" + ColorText(kYellow) + "\n");
    writeData({{"GrafikV", folder}});
    // Each /Systemdatum value sets today. 01.01.2024 shows b and the next two days show c and a,
    // the same order that dates 45292, 45293 and 45294 give in EachDateHasItsPictureInTurn.
    const std::vector<std::tuple<std::string, QRgb, QRgb>> days = {
        {"01.01.2024", kGreen, kYellow}, {"02.01.2024", kBlue, kGrey}, {"03.01.2024", kRed, kGrey}};
    for (const auto& [today, picture, background] : days) {
        SCOPED_TRACE(today);
        SetCommandLine(std::vector<std::string>{"/Systemdatum=" + today});
        TzimWandblattIni producer(dataFile_);
        ASSERT_TRUE(producer.Produce(nullptr));
        const QImage image = ReadOutput(bmp());
        EXPECT_TRUE(Near(image.pixel(20, 20), picture));
        EXPECT_TRUE(Near(image.pixel(300, 200), background));
    }
}

TEST_F(Producer, AnUnreadablePictureLeavesThePreviousWallpaperAsItWas) {
    writeData({});
    TzimWandblattIni producer(dataFile_);
    // A first good production records the state the failing one must leave untouched: the file's
    // bytes, the folder's entries, the registry entry and the number of tool calls.
    ASSERT_TRUE(producer.Produce(nullptr));
    const std::string before = readFile(bmp());
    const std::vector<std::string> filesBefore = FilesIn(out_);
    const std::string wallpaperBefore = registry("Wallpaper");
    const size_t callsBefore = toolCalls().size();

    const std::string gif = root() + "bilder/Bild.gif";
    // A .gif holding six bytes of text, which the producer cannot draw.
    writeFile(gif, "GIF89a");
    writeData({{"GrafikD", gif}});
    filledDays_ = 0;
    // The failure is thrown and also reported as an Information message that names the file and
    // gives its extension in capitals.
    EXPECT_THROW(producer.Produce(countingFill()), std::exception);

    ASSERT_EQ(messages_.messages.size(), 1u);
    EXPECT_EQ(messages_.messages[0].kind, MessageKind::Information);
    EXPECT_EQ(messages_.messages[0].text, "Fehler beim Anzeigen von : " + gif + "\nTyp:.GIF");
    EXPECT_EQ(readFile(bmp()), before);
    EXPECT_EQ(FilesIn(out_), filesBefore);
    EXPECT_EQ(registry("Wallpaper"), wallpaperBefore);
    EXPECT_EQ(toolCalls().size(), callsBefore);
    EXPECT_FALSE(producer.DayFill);
    EXPECT_EQ(producer.Canvas_, nullptr);
}

// A picture whose top `band` rows are red and the rest noise, which fills the file evenly.
QImage RedBandOverNoise(int width, int height, int band) {
    QImage image(width, height, QImage::Format_RGB32);
    // A fixed seed and a 32-bit unsigned state, whose overflow wraps, give the same noise on every
    // run. The three channels come from the state's upper three bytes.
    std::uint32_t state = 99;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            state = state * 1103515245 + 12345;
            image.setPixel(x, y,
                           y < band ? kRed : qRgb(state >> 24, (state >> 16) & 0xFF, (state >> 8) & 0xFF));
        }
    }
    return image;
}

TEST_F(Producer, ATruncatedBackgroundIsDrawnAsFarAsItDecodes) {
    const std::string whole = root() + "bilder/whole.jpg";
    fs::create_directories(root() + "bilder");
    // The picture is 300 × 220 with its first 40 rows red. Cutting the JPEG's bytes in half keeps
    // the red band decodable and loses the lower part.
    WriteJpeg(RedBandOverNoise(300, 220, 40), whole, 90);
    const std::string bytes = readFile(whole);
    const std::string cut = root() + "bilder/cut.jpg";
    writeFile(cut, bytes.substr(0, bytes.size() / 2));
    writeData({{"GrafikD", cut}});

    TzimWandblattIni producer(dataFile_);
    // The note about the incomplete picture goes to standard error, not to the message list, and
    // the production still succeeds with all 28 days filled.
    testing::internal::CaptureStderr();
    const bool produced = producer.Produce(countingFill());
    const std::string note = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(produced);
    EXPECT_EQ(filledDays_, 28);
    EXPECT_NE(note.find("Das Bild " + cut + " ist unvollständig"), std::string::npos) << note;
    EXPECT_TRUE(messages_.messages.empty());
    const QImage image = ReadOutput(bmp());
    // GrafikX and GrafikY are 10: the band lies from row 10 on, the rows that did not decode
    // show the background colour.
    EXPECT_TRUE(Near(image.pixel(100, 30), kRed, 12));
    // Row 225 is picture row 215, in the part that did not decode. Column 315 lies right of the
    // picture, whose last column is 309.
    EXPECT_TRUE(Near(image.pixel(100, 225), kGrey));
    EXPECT_TRUE(Near(image.pixel(315, 100), kGrey));
}

// The data file is read once for settings and design alike, and again once it has changed,
// even to a file of the same size.
TEST_F(Producer, AChangedDataFileIsReadAgain) {
    writeData({});
    TzimWandblattIni producer(dataFile_);
    // DataIni hands out the cached file. Getting the same pointer after Produce shows the
    // unchanged file was not read again.
    const IniFile* first = producer.DataIni();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(producer.Produce(nullptr));
    EXPECT_EQ(producer.DataIni(), first);
    EXPECT_TRUE(Near(ReadOutput(bmp()).pixel(300, 200), kGrey));

    const std::string before = readFile(dataFile_);
    writeData({{"FarbeHG", ColorText(kBlue)}});
    // Blue and grey are written as texts of equal length, which this assert confirms. The change
    // must therefore be noticed by something other than the file size.
    ASSERT_EQ(readFile(dataFile_).size(), before.size());
    ASSERT_TRUE(producer.Produce(nullptr));
    EXPECT_TRUE(Near(ReadOutput(bmp()).pixel(300, 200), kBlue));

    fs::remove(dataFile_);
    // Once the file is gone, DataIni gives nullptr.
    EXPECT_EQ(producer.DataIni(), nullptr);
}

// The size a wallpaper may have: 1 to 16384 points a side whatever names it; beyond twice the
// largest monitor only when the data file names that much, which a picture's design file
// cannot raise.
TEST_F(Producer, AWallpaperSizeBeyondItsLimitsIsRefusedWithTheReason) {
    const std::string hardLimit =
        " Punkten (Breite × Hoehe) kann nicht erzeugt werden: erlaubt sind je Seite 1 bis 16384 Punkte.";
    const std::string monitorLimit =
        " Punkten (Breite × Hoehe) kann nicht erzeugt werden: erlaubt sind höchstens ";
    const std::string fromDesign =
        "Die Größe kommt aus der Designdatei " + documents() + "zimWandblatt/Bild.ini";
    struct Case {
        const char* dataWidth;  // nullptr: the data file names no size
        const char* dataHeight;
        const char* designWidth;  // nullptr: the picture has no design file
        const char* designHeight;
        QSize monitor;
        std::string message;  // "": the wallpaper is made
        bool fromDesignFile = false;
    };
    // Worked limit: with a 1920 × 1080 monitor a design may reach 3840 × 2160. Where the data file
    // names 4000 × 100, each side takes the larger of the two values, giving 4000 × 2160.
    const Case cases[] = {
        {"70000",
         "70000",
         nullptr,
         nullptr,
         {1920, 1080},
         "Ein Hintergrundbild von 70000 × 70000" + hardLimit},
        {"16385",
         "16384",
         nullptr,
         nullptr,
         {1920, 1080},
         "Ein Hintergrundbild von 16385 × 16384" + hardLimit},
        {"10",
         "2147483647",
         nullptr,
         nullptr,
         {1920, 1080},
         "Ein Hintergrundbild von 10 × 268435456" + hardLimit},
        // Named in the data file: the user's own choice, far beyond the monitor.
        {"16384", "16", nullptr, nullptr, {1920, 1080}, ""},
        // Without a size in the data file the monitor bounds what a design file asks for.
        {nullptr,
         nullptr,
         "5000",
         "100",
         {1920, 1080},
         "Ein Hintergrundbild von 5000 × 100" + monitorLimit +
             "3840 × 2160 Punkte, das Doppelte des größten "
             "angeschlossenen Bildschirms (1920 × 1080), sofern die Datendatei unter Breite und Hoehe keine "
             "größeren Werte nennt.",
         true},
        {nullptr, nullptr, "5000", "100", {2560, 1440}, ""},
        {nullptr,
         nullptr,
         "320",
         "5000",
         {2560, 1440},
         "Ein Hintergrundbild von 320 × 5000" + monitorLimit + "5120 × 2880",
         true},
        // A design file stays within the data file's size or twice the monitor, whichever is larger.
        {"6000", "100", "5000", "100", {1920, 1080}, ""},
        {"3000",
         "100",
         "5000",
         "100",
         {1920, 1080},
         "Ein Hintergrundbild von 5000 × 100" + monitorLimit + "3840 × 2160",
         true},
        {"4000",
         "100",
         "6000",
         "100",
         {1920, 1080},
         "Ein Hintergrundbild von 6000 × 100" + monitorLimit + "4000 × 2160",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dataWidth ? c.dataWidth : "-") + " x " +
                     (c.dataHeight ? c.dataHeight : "-") + ", design " +
                     (c.designWidth ? c.designWidth : "-") + ", monitor " +
                     std::to_string(c.monitor.width()));
        fs::remove_all(out_);
        fs::create_directories(out_);
        // writeData always writes Breite and Hoehe, so the size keys are set or deleted afterwards
        // through IniFile. The design file of the previous case is removed before a new one is
        // written.
        const std::string picture = root() + "bilder/Bild.bmp";
        WritePicture(picture, kRed);
        writeData({{"GrafikD", picture}});
        IniFile data(dataFile_);
        if (c.dataWidth) {
            data.writeString("Standard", "Breite", c.dataWidth);
            data.writeString("Standard", "Hoehe", c.dataHeight);
        } else {
            data.deleteKey("Standard", "Breite");
            data.deleteKey("Standard", "Hoehe");
        }
        data.save();
        const std::string design = documents() + "zimWandblatt/Bild.ini";
        fs::remove(design);
        if (c.designWidth)
            writeFile(design, std::string("[Standard]\nBreite=") + c.designWidth +
                                  "\nHoehe=" + c.designHeight + "\n");
        TzimWandblattIni producer(dataFile_);
        int asked = 0;
        // LargestMonitor is replaced so the limit uses this case's monitor, and asked counts how
        // often it is queried.
        producer.LargestMonitor = [&] {
            ++asked;
            return c.monitor;
        };
        std::string message;
        try {
            producer.Produce(nullptr);
        } catch (const std::runtime_error& e) {
            message = e.what();
        }
        if (c.message.empty()) {
            EXPECT_EQ(message, "");
            EXPECT_TRUE(fs::exists(bmp()));
        } else {
            EXPECT_TRUE(message.starts_with(c.message)) << message;
            EXPECT_EQ(message.find(fromDesign) != std::string::npos, c.fromDesignFile) << message;
            // A refused size leaves no wallpaper, and the output folder holds at most a Thumbnails
            // folder.
            EXPECT_TRUE(FilesIn(out_).empty() || FilesIn(out_) == std::vector<std::string>{"Thumbnails"});
            EXPECT_FALSE(fs::exists(bmp()));
        }
        // The monitors are asked only about a side beyond what the data file names.
        if (c.dataWidth && !c.designWidth)
            EXPECT_EQ(asked, 0);
        EXPECT_EQ(producer.Canvas_, nullptr);
    }
}

// A side that is not positive is refused with the size in the message: no 1 × 1 wallpaper is
// made or installed.
TEST_F(Producer, AWallpaperSizeThatIsNotPositiveIsRefused) {
    // Zero and negative sides are tried for both width and height.
    const std::pair<const char*, const char*> sizes[] = {{"0", "240"}, {"-5", "240"}, {"320", "-1"}};
    for (const auto& [width, height] : sizes) {
        SCOPED_TRACE(std::string(width) + " x " + height);
        fs::remove_all(out_);
        fs::create_directories(out_);
        writeData({{"Breite", width}, {"Hoehe", height}});
        TzimWandblattIni producer(dataFile_);
        try {
            producer.Produce(nullptr);
            ADD_FAILURE() << "no failure";
        } catch (const std::runtime_error& e) {
            const std::string expected = std::string("Ein Hintergrundbild von ") + width + " × " + height +
                                         " Punkten (Breite × Hoehe)";
            // Only the start is compared: the message begins with the sides as written in the data
            // file.
            EXPECT_TRUE(std::string(e.what()).starts_with(expected)) << e.what();
        }
        EXPECT_TRUE(FilesIn(out_).empty());
        EXPECT_EQ(registry("Wallpaper"), "<none>");
        EXPECT_TRUE(toolCalls().empty());
    }
}

// A data file that is there but is no regular file names that as the cause, not a missing
// folder; a pipe is not waited on.
TEST_F(Producer, ADataFileThatIsNoRegularFileIsReportedAsSuch) {
    // mkfifo makes a named pipe with mode 0600. Opening it for reading would block while no writer
    // exists, so the test only finishes if no production waits on it.
    const std::vector<std::pair<const char*, std::function<void()>>> kinds = {
        {"folder", [this] { fs::create_directories(dataFile_); }},
        {"pipe", [this] { ASSERT_EQ(::mkfifo(dataFile_.c_str(), 0600), 0); }},
    };
    for (const auto& [kind, make] : kinds) {
        SCOPED_TRACE(kind);
        fs::remove_all(dataFile_);
        make();
        TzimWandblattIni producer(dataFile_);
        const std::string expected = "Die Datendatei " + dataFile_ + " ist keine gewöhnliche Datei.";
        const std::vector<std::pair<const char*, std::function<void()>>> productions = {
            {"Produce", [&] { producer.Produce(countingFill()); }},
            {"ProduceForDate", [&] { producer.ProduceForDate(countingFill(), 45292); }},
            {"ProduceNextPicture", [&] { producer.ProduceNextPicture(countingFill(), 45292); }},
        };
        // All three productions throw this same message rather than reporting a missing folder,
        // and each clears DayFill.
        for (const auto& [name, produce] : productions) {
            try {
                produce();
                ADD_FAILURE() << name << ": no failure";
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(std::string(e.what()), expected) << name;
            }
            EXPECT_FALSE(producer.DayFill) << name;
        }
        EXPECT_TRUE(messages_.messages.empty());
        EXPECT_EQ(registry("Wallpaper"), "<none>");
    }
    // The folder or pipe is removed again at the end.
    fs::remove_all(dataFile_);
}

// ---------------------------------------------------------------------------------------
// Picture sets

TEST_F(Producer, TheFolderListIsSortedByNameWithoutRegardToCase) {
    const std::string folder = root() + "set";
    // The files hold only "x", so the list depends on names and extensions, not content.
    for (const char* name : {"b.png", "A.bmp", "c.JPG", "D2.jpg", "d1.Bmp"})
        writeFile(folder + "/" + name, "x");
    // Not pictures of the list: other extensions, hidden files, folders.
    writeFile(folder + "/e.gif", "x");
    writeFile(folder + "/.hidden.jpg", "x");
    fs::create_directories(folder + "/sub.jpg");
    writeData({{"GrafikV", folder}});
    const TzimWandblattIni producer(dataFile_);
    const std::string f = folder + "/";
    // The case-blind order puts A before b and d1 before D2, whereas plain byte order would put
    // every capital first.
    EXPECT_EQ(producer.PictureList,
              (std::vector<std::string>{f + "A.bmp", f + "b.png", f + "c.JPG", f + "d1.Bmp", f + "D2.jpg"}));
    std::vector<std::string> listed = {"old"};
    // ListPictures replaces the vector's old content with the same list, and it accepts a null
    // pointer.
    producer.ListPictures(&listed);
    EXPECT_EQ(listed, producer.PictureList);
    producer.ListPictures(nullptr);
}

TEST_F(Producer, EachDateHasItsPictureInTurn) {
    TzimWandblattIni producer(dataFile_);
    // An empty list gives -1.
    EXPECT_EQ(producer.PictureIndexForDate(45292), -1);
    producer.PictureList = {"a.bmp", "b.bmp", "c.bmp"};
    // With three pictures the index is the whole day number modulo 3, kept non-negative: 45292
    // gives 1, 45292.99 gives 1 as the fraction is dropped, -1 gives 2 and -3 gives 0.
    const std::vector<std::pair<TDateTime, int>> cases = {
        {45292, 1}, {45293, 2}, {45294, 0}, {45292.99, 1}, {1, 1}, {-1, 2}, {-3, 0},
    };
    for (const auto& [date, index] : cases)
        EXPECT_EQ(producer.PictureIndexForDate(date), index) << date;
    // After SetDate(45293), a date of 0 uses the set date, so 45293 mod 3 = 2. With a single
    // picture every date gives 0.
    producer.SetDate(45293);
    EXPECT_EQ(producer.PictureIndexForDate(0), 2);
    producer.PictureList = {"only.bmp"};
    EXPECT_EQ(producer.PictureIndexForDate(45293), 0);
}

TEST_F(Producer, NextShowingDateIsTheFirstDayFromTodayWithThatPicture) {
    SetCommandLine(std::vector<std::string>{"/Systemdatum=01.01.2024"});
    TzimWandblattIni producer(dataFile_);
    producer.PictureList = {"a.bmp", "b.bmp", "c.bmp"};
    // With today set to 01.01.2024, NextShowingDate returns 45292 for today's index, so that day
    // number is today; the following pictures come on 45293 and 45294.
    const int today = producer.PictureIndexForDate(45292);
    const int tomorrow = producer.PictureIndexForDate(45293);
    EXPECT_EQ(producer.NextShowingDate(today), 45292);
    EXPECT_EQ(producer.NextShowingDate(tomorrow), 45293);
    EXPECT_EQ(producer.NextShowingDate(producer.PictureIndexForDate(45294)), 45294);
}

TEST_F(Producer, DesignFileAndThumbnailFollowTheFileNameWithoutExtension) {
    const std::string folder = root() + "set/";
    // The two pictures differ only in extension and are listed as Sommer.jpg, then Sommer.png.
    WritePicture(folder + "Sommer.jpg", kRed);
    WritePicture(folder + "Sommer.png", kGreen);
    writeData({{"GrafikV", folder}});
    TzimWandblattIni producer(dataFile_);
    ASSERT_EQ(producer.PictureList.size(), 2u);
    const std::string design = documents() + "zimWandblatt/Sommer.ini";
    // Both share the design file named after the stem in zimWandblatt below documents(), and the
    // same .bmp thumbnail in Thumbnails below the output folder.
    EXPECT_EQ(producer.DesignFileOfPicture(producer.PictureList[0]), design);
    EXPECT_EQ(producer.DesignFileOfPicture(producer.PictureList[1]), design);
    const std::string thumbnail = out_ + "Thumbnails/Sommer.bmp";
    // 45292 and 45293 pick the two different pictures. DayPictureFile makes the thumbnail, and
    // only one file results because both map to the same name.
    EXPECT_EQ(producer.DayPictureFile(45292), thumbnail);
    EXPECT_EQ(producer.DayPictureFile(45293), thumbnail);
    EXPECT_EQ(FilesIn(out_ + "Thumbnails"), std::vector<std::string>{"Sommer.bmp"});

    // A picture named like the data file has the data file as its design file.
    EXPECT_EQ(producer.DesignFileOfPicture(root() + "anywhere/zimWandblatt.jpg"), dataFile_);
}

TEST_F(Producer, APictureDesignWithOnlyTheBackgroundColourSwitchesTheExtrasOff) {
    const std::string folder = root() + "set/";
    WritePicture(folder + "p.bmp", kRed);
    // p.ini names only FarbeHG.
    writeFile(documents() + "zimWandblatt/p.ini", "[Standard]\nFarbeHG=" + ColorText(kBlue) + "\n");
    writeData({{"GrafikV", folder},
               {"MitTerminDesign", "1"},
               {"FarbeTerminTVG", ColorText(kGreen)},
               {"MitTagesHintergrundbild", "1"},
               {"FarbeSA", ColorText(kYellow)},
               {"TagBreite", "70"}});
    TzimWandblattIni producer(dataFile_);
    ASSERT_TRUE(producer.Produce(nullptr));
    // TColor holds red in the low byte, green in the next and blue in the third, so blue 230
    // becomes 230 << 16. FarbeSA, FarbeTerminTVG and TagBreite keep the data file's values, while
    // the two switches go off.
    EXPECT_EQ(producer.FarbeHG, static_cast<TColor>(qBlue(kBlue)) << 16);
    EXPECT_FALSE(producer.MitTerminDesign);
    EXPECT_FALSE(producer.MitTagesHintergrundbild);
    EXPECT_EQ(producer.FarbeSA, static_cast<TColor>(qRed(kYellow) | qGreen(kYellow) << 8));
    EXPECT_EQ(producer.FarbeTerminTVG, static_cast<TColor>(qGreen(kGreen) << 8));
    EXPECT_EQ(producer.TagBreite, 70);
    EXPECT_TRUE(Near(ReadOutput(bmp()).pixel(300, 200), kBlue));
    // With MitTagesHintergrundbild off, no thumbnail folder is made.
    EXPECT_FALSE(fileExists(out_ + "Thumbnails"));

    // Without the design file the data file's switches apply.
    fs::remove(documents() + "zimWandblatt/p.ini");
    ASSERT_TRUE(producer.Produce(nullptr));
    EXPECT_TRUE(producer.MitTerminDesign);
    EXPECT_TRUE(producer.MitTagesHintergrundbild);
    EXPECT_TRUE(Near(ReadOutput(bmp()).pixel(300, 200), kGrey));
}

// Every day colour is kNormal in a 400 × 260 wallpaper, so a cell shows kNormal unless a thumbnail
// covers it.
class DayPictures : public Producer {
protected:
    // A calendar grid inside the wallpaper; the cell of week k and weekday l (0 = Monday).
    Keys gridKeys() const {
        // Cells are 40 × 30 with a margin of 2, so they repeat every 42 points across and every 32
        // down, starting from 40, 60.
        return {{"XOffset", "40"},
                {"YOffset", "60"},
                {"TagBreite", "40"},
                {"TagHoehe", "30"},
                {"TagRand", "2"},
                {"FarbeNormal", ColorText(kNormal)},
                {"FarbeSA", ColorText(kNormal)},
                {"FarbeSO", ColorText(kNormal)},
                {"FarbeFT", ColorText(kNormal)},
                {"FarbeHeute", ColorText(kNormal)},
                {"Breite", "400"},
                {"Hoehe", "260"}};
    }
    // A point near the lower right corner of a cell, where no text is drawn.
    static QPoint CellPoint(int k, int l) {
        // The first week starts one text line plus 4 below YOffset. Cell (1, 1), for example,
        // gives x = 40 + 42 + 36 = 118 and y = 60 + LineHeight() + 4 + 32 + 26.
        const int top = 60 + LineHeight() + 4 + k * 32;
        return {40 + l * 42 + 40 - 4, top + 30 - 4};
    }
};

TEST_F(DayPictures, ThumbnailsAreMadeOnceAndDrawnIntoTheCells) {
    const std::string folder = root() + "set/";
    // A 300-point picture, which is shrunk to a 100 × 100 thumbnail below.
    WritePicture(folder + "p.bmp", kRed, 300);
    SetCommandLine(std::vector<std::string>{"/Systemdatum=01.02.2024"});  // no holiday in the window
    Keys keys = gridKeys();
    keys["GrafikV"] = folder;
    // GrafikX 350 puts the background picture right of the grid, whose last cell ends at 40 + 6 ×
    // 42 + 40 = 332. The sampled cell colours therefore come only from thumbnails.
    keys["GrafikX"] = "350";
    keys["MitTagesHintergrundbild"] = "1";
    writeData(keys);
    TzimWandblattIni producer(dataFile_);
    ASSERT_TRUE(producer.Produce(nullptr));

    const std::string thumbnail = out_ + "Thumbnails/p.bmp";
    ASSERT_TRUE(fileExists(thumbnail));
    EXPECT_EQ(QImage(QString::fromStdString(thumbnail)).size(), QSize(100, 100));
    QImage image = ReadOutput(bmp());
    // The single picture belongs to every day, so all 28 cells show red.
    for (int k = 0; k < 4; ++k) {
        for (int l = 0; l < 7; ++l) {
            const QPoint p = CellPoint(k, l);
            EXPECT_TRUE(Near(image.pixel(p), kRed)) << k << "," << l;
        }
    }

    // A thumbnail is never refreshed from its picture while it exists ...
    WritePicture(folder + "p.bmp", kGreen, 300);
    ASSERT_TRUE(producer.Produce(nullptr));
    // The cell is still red although p.bmp is now green.
    EXPECT_TRUE(Near(ReadOutput(bmp()).pixel(CellPoint(1, 1)), kRed));
    // ... but made again once it is gone.
    fs::remove(thumbnail);
    ASSERT_TRUE(producer.Produce(nullptr));
    ASSERT_TRUE(fileExists(thumbnail));
    EXPECT_EQ(QImage(QString::fromStdString(thumbnail)).size(), QSize(100, 100));
    EXPECT_TRUE(Near(ReadOutput(bmp()).pixel(CellPoint(1, 1)), kGreen));
}

TEST_F(DayPictures, WithoutPicturesTheDaysShowNoneAndPaintingGoesOn) {
    SetCommandLine(std::vector<std::string>{"/Systemdatum=01.02.2024"});
    Keys keys = gridKeys();
    keys["MitTagesHintergrundbild"] = "1";
    writeData(keys);
    TzimWandblattIni producer(dataFile_);
    ASSERT_TRUE(producer.Produce(nullptr));
    // The switch stays on. It is the empty list that keeps the cells at kNormal and makes no
    // Thumbnails folder.
    EXPECT_TRUE(producer.MitTagesHintergrundbild);
    EXPECT_FALSE(fileExists(out_ + "Thumbnails"));
    EXPECT_TRUE(Near(ReadOutput(bmp()).pixel(CellPoint(2, 3)), kNormal));
    EXPECT_TRUE(messages_.messages.empty());
}

TEST_F(DayPictures, AnUnreadableDayPictureIsLeftOutOfItsCell) {
    const std::string folder = root() + "set/";
    WritePicture(folder + "a.bmp", kRed, 300);
    // b.jpg holds a few bytes and text but no decodable picture.
    writeFile(folder + "b.jpg", "\xFF\xD8\xFF\xE0 kein Bild");
    // Today's background is a.bmp; b.jpg falls on every other day.
    SetCommandLine(std::vector<std::string>{"/Systemdatum=02.02.2024"});
    Keys keys = gridKeys();
    keys["GrafikV"] = folder;
    keys["GrafikX"] = "350";
    keys["MitTagesHintergrundbild"] = "1";
    writeData(keys);
    TzimWandblattIni producer(dataFile_);
    ASSERT_EQ(producer.PictureList.size(), 2u);
    // The skipped day picture is reported on standard error only, and the production still fills
    // all 28 days.
    testing::internal::CaptureStderr();
    const bool produced = producer.Produce(countingFill());
    const std::string notes = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(produced);
    EXPECT_EQ(filledDays_, 28);
    EXPECT_TRUE(messages_.messages.empty());
    // Told once, however many days show the picture.
    const std::string note = "Das Tagesbild " + folder + "b.jpg wird ausgelassen";
    ASSERT_NE(notes.find(note), std::string::npos) << notes;
    // A second search that starts after the first match must find nothing.
    EXPECT_EQ(notes.find(note, notes.find(note) + 1), std::string::npos) << notes;

    const QImage image = ReadOutput(bmp());
    // StartDate is the date of cell (0, 0), and cell (k, l) shows date StartDate + 7k + l. Only
    // the days that pick a.bmp are red.
    const TDateTime first = producer.StartDate;
    for (int k = 0; k < 4; ++k) {
        for (int l = 0; l < 7; ++l) {
            const bool good =
                producer.PictureList[producer.PictureIndexForDate(first + 7 * k + l)] == folder + "a.bmp";
            EXPECT_TRUE(Near(image.pixel(CellPoint(k, l)), good ? kRed : kNormal)) << k << "," << l;
        }
    }
    // Only a.bmp got a thumbnail.
    EXPECT_EQ(FilesIn(out_ + "Thumbnails"), std::vector<std::string>{"a.bmp"});
}

TEST_F(DayPictures, AThousandPicturesStillWork) {
    const std::string folder = root() + "many/";
    fs::create_directories(folder);
    WritePicture(root() + "tiny.bmp", kRed, 2);
    for (int i = 0; i < 1000; ++i) {
        char name[32];
        // Names are written from p0999 down to p0000, so creation order is the reverse of the
        // sorted order.
        std::snprintf(name, sizeof name, "p%04d.bmp", 999 - i);
        fs::copy_file(root() + "tiny.bmp", folder + name);
    }
    SetCommandLine(std::vector<std::string>{"/Systemdatum=01.01.2024"});
    Keys keys = gridKeys();
    keys["GrafikV"] = folder;
    keys["MitTagesHintergrundbild"] = "1";
    writeData(keys);
    TzimWandblattIni producer(dataFile_);
    ASSERT_EQ(producer.PictureList.size(), 1000u);
    // std::is_sorted uses plain byte order, which agrees with the case-blind order for these
    // names.
    EXPECT_TRUE(std::is_sorted(producer.PictureList.begin(), producer.PictureList.end()));
    ASSERT_TRUE(producer.Produce(nullptr));
    EXPECT_EQ(producer.BackgroundPicture, folder + "p0292.bmp");  // 45292 mod 1000
    // Twenty-eight consecutive dates pick 28 different pictures out of 1000, and each gets its own
    // thumbnail.
    EXPECT_EQ(FilesIn(out_ + "Thumbnails").size(), 28u);
    EXPECT_TRUE(fileExists(bmp()));
}

}  // namespace
}  // namespace zim
