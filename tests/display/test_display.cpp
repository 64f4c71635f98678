// The display program's run: which files the design, the entries and the output come from,
// how the switches steer it, how failures end it, the day listing, and the built program
// itself without a display.

#include "display/display_run.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QProcessEnvironment>
#include <QString>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/command_line.h"
#include "core/data_folder.h"
#include "core/date_time.h"
#include "core/gfx/canvas.h"
#include "core/gfx/pictures.h"
#include "platform/messages.h"
#include "support/gui_support.h"
#include "support/program_run.h"
#include "support/test_support.h"
#include "support/wallpaper_run.h"

namespace zim {
namespace {

namespace fs = std::filesystem;

using test::ColorText;
using test::LineHeight;
using test::Near;

// Handing the environment to gtest at static initialisation sets it up once before any test of the
// binary runs, and gtest owns it afterwards; the constant exists only so the registration happens.
[[maybe_unused]] ::testing::Environment* const kGui =
    ::testing::AddGlobalTestEnvironment(new test::ApplicationEnvironment<QGuiApplication>);

// Colours the design and the entries name; kLime and kRed match the colour names written into
// entry lines, and kBlue marks keys that must be ignored or a picture that must show.
const QRgb kGrey = qRgb(64, 64, 64);
const QRgb kNormal = qRgb(200, 210, 220);
const QRgb kToday = qRgb(250, 200, 40);
const QRgb kLime = qRgb(0, 255, 0);  // clLime
const QRgb kRed = qRgb(255, 0, 0);   // clRed
const QRgb kBlue = qRgb(0, 0, 230);

// Grid of the test design: cells 70 x 50 with a gap of 2 from (40, 20).
struct Cell {
    // Pixel position of the cell's upper left corner in the wallpaper.
    int left;
    int top;
    // Lower right corner, where no text is drawn.
    QPoint free() const { return {left + 70 - 4, top + 50 - 4}; }
    // Left end of the band of the first entry below the date.
    QPoint firstEntry() const { return {left + 3, top + 2 + LineHeight() + LineHeight() / 2}; }
};
// Columns step by 72 (cell 70 plus gap 2) from XOffset 40; rows start one line height plus 4 below
// YOffset 20 and step by 52. Example: week 0, weekday 2 gives left 184 and top 20 + LineHeight() +
// 4.
Cell CellAt(int week, int weekday) {
    return {40 + weekday * 72, 20 + LineHeight() + 4 + week * 52};
}

using test::Keys;

// Fixture over a prepared home whose data file, output folder, message sink, registry and tool log
// the checks read after each run.
class DisplayRun : public test::WallpaperRunHome {
protected:
    // The data file: a four-week grid inside a 600 x 300 wallpaper, today in its own
    // colour, every other day alike, plus `keys`.
    void writeData(const Keys& keys, const std::string& moreSections = "") {
        // Defaults put a 20 x 20 picture area at (560, 260) inside the 600 x 300 wallpaper, and
        // AusgabeAls 0 selects the BMP output that bmp() names.
        Keys all = {{"Breite", "600"},
                    {"Hoehe", "300"},
                    {"Ausgabeverzeichnis", out_},
                    {"AusgabeAls", "0"},
                    {"Bundesland", "SN"},
                    {"Modus", "0"},
                    {"FarbeHG", ColorText(kGrey)},
                    {"FarbeNormal", ColorText(kNormal)},
                    {"FarbeSA", ColorText(kNormal)},
                    {"FarbeSO", ColorText(kNormal)},
                    {"FarbeFT", ColorText(kNormal)},
                    {"FarbeHeute", ColorText(kToday)},
                    {"XOffset", "40"},
                    {"YOffset", "20"},
                    {"TagBreite", "70"},
                    {"TagHoehe", "50"},
                    {"TagRand", "2"},
                    {"GrafikX", "560"},
                    {"GrafikY", "260"}};
        // Keys given by a test override these defaults one by one, and moreSections is appended as
        // raw section text after them.
        for (const auto& [k, v] : keys)
            all[k] = v;
        WriteIni(dataFile_, all, moreSections);
    }

    static void SetSwitches(std::vector<std::string> switches) { SetCommandLine(std::move(switches)); }

    // Output path of the BMP wallpaper inside the configured output folder.
    std::string bmp() const { return out_ + "zimWandblatt.bmp"; }
    QImage output() const { return QImage(QString::fromStdString(bmp())); }

    // EXPECT rather than ASSERT, so a failing listing still records its failure but returns
    // whatever lines it wrote.
    std::vector<std::string> listDays() const {
        std::ostringstream out;
        EXPECT_EQ(ListDays(out), 0);
        return test::SplitLines(out.str());
    }

    // The listed line of one day, or "" when the day is not in the window.
    std::string listedDay(const std::string& date) const {
        // Each listed line begins with the date and a tab, so the prefix test cannot match a
        // longer date text.
        for (const std::string& line : listDays()) {
            if (line.starts_with(date + "\t"))
                return line;
        }
        return "";
    }
};

// ---------------------------------------------------------------------------------------
// Where design, entries and output come from

TEST_F(DisplayRun, WithoutSwitchesEverythingComesFromTheDataFile) {
    // 10.01.2024 is a Wednesday, so today lands in column 2 of week 0.
    SetSwitches({"/Systemdatum=10.01.2024"});
    // The countdown target two days after today appears as 2 in the listed line.
    writeData({{"CountdownDatum", "12.01.2024"}, {"CountdownATM", "3"}},
              "[Termine]\n0000=10.01.2024;Daten;clLime;\n");
    const DisplayRunResult result = RunDisplay();
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(messages_.messages.empty());
    // No home page in the program settings: none is built in, and no gap is left for it.
    EXPECT_EQ(result.caption, "zimWandblatt 1.50 " + out_ + "zimWandblatt.bmp");

    ASSERT_TRUE(fileExists(bmp()));
    const QImage image = output();
    EXPECT_EQ(image.size(), QSize(600, 300));
    // The free corner only shows the cell fill, so it tells the day colour apart from text.
    EXPECT_TRUE(Near(image.pixel(CellAt(0, 2).free()), kToday));
    EXPECT_TRUE(Near(image.pixel(CellAt(0, 2).firstEntry()), kLime));
    // The Monday of week 1 has no entry, so its entry band stays in the normal day colour.
    EXPECT_TRUE(Near(image.pixel(CellAt(1, 0).free()), kNormal));
    EXPECT_TRUE(Near(image.pixel(CellAt(1, 0).firstEntry()), kNormal));
    // (590, 5) lies outside the grid and shows the background colour.
    EXPECT_TRUE(Near(image.pixel(590, 5), kGrey));
    // Installing the wallpaper records the path and untiled mode, and invokes the desktop settings
    // tool whose call lands in the tool log.
    EXPECT_EQ(registry("Wallpaper"), bmp());
    EXPECT_EQ(registry("TileWallpaper"), "0");
    EXPECT_NE(readFile(toolLog()).find("gsettings|set|org.gnome.desktop.background|picture-uri|"),
              std::string::npos);
    // Listed fields are date, holiday name, countdown and then each entry with its section letter.
    EXPECT_EQ(listedDay("10.01.2024"), "10.01.2024\t\t2\tT:Daten");
}

TEST_F(DisplayRun, TheCaptionCarriesTheHomePageOfTheProgramSettings) {
    // The settings file stays in force for this test's scope only.
    test::ScopedProgramSettingsFile settings(root() + "settings.ini");
    ProgramSettingsFile().writeString("Kontakt", "Homepage", "https://example.org");
    SetSwitches({"/Systemdatum=10.01.2024"});
    writeData({}, "");
    // The home page sits between the version and the output path in the caption.
    EXPECT_EQ(RunDisplay().caption, "zimWandblatt 1.50 https://example.org " + out_ + "zimWandblatt.bmp");
}

struct TerminCase {
    const char* name;
    std::vector<std::string> switches;  // {T} = the entries file, {M} = a missing file
    // True when the red entry of the switch file must show instead of the lime entry of the data
    // file.
    bool fromEntriesFile;
};

TEST_F(DisplayRun, TerminSwitchChoosesTheEntriesOnly) {
    const std::string entries = root() + "termine/andere.ini";
    const std::string otherOut = root() + "other-out/";
    fs::create_directories(otherOut);
    // Besides the entries, the file carries design and output keys that must not count.
    WriteIni(entries,
             {{"CountdownDatum", "15.01.2024"},
              {"CountdownATM", "3"},
              {"FarbeHeute", ColorText(kBlue)},
              {"FarbeHG", ColorText(kBlue)},
              {"Ausgabeverzeichnis", otherOut},
              {"AusgabeAls", "1"}},
             "[Termine]\n0000=10.01.2024;Andere;clRed;\n");
    writeData({{"CountdownDatum", "12.01.2024"}, {"CountdownATM", "3"}},
              "[Termine]\n0000=10.01.2024;Daten;clLime;\n");

    // The switch name ignores case and its value is trimmed; the last switch decides, and a
    // missing file falls back to the data file's entries.
    const std::vector<TerminCase> cases = {
        {"no switch", {}, false},
        {"existing file", {"/Termin={T}"}, true},
        {"missing file", {"/Termin={M}"}, false},
        {"lower case", {"/termin={T}"}, true},
        {"blanks around the value", {"/Termin=  {T}  "}, true},
        {"the later of two wins: existing", {"/Termin={M}", "/TERMIN={T}"}, true},
        {"the later of two wins: missing", {"/Termin={T}", "/Termin={M}"}, false},
    };
    for (const TerminCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> switches = {"/Systemdatum=10.01.2024"};
        // Taken by value so replacing the placeholders leaves the case table untouched.
        for (std::string s : c.switches) {
            if (const auto p = s.find("{T}"); p != std::string::npos)
                s.replace(p, 3, entries);
            if (const auto p = s.find("{M}"); p != std::string::npos)
                s.replace(p, 3, root() + "termine/fehlt.ini");
            switches.push_back(s);
        }
        SetSwitches(switches);
        // Removing the old output makes the existence check below prove that this round wrote it.
        fs::remove(bmp());
        messages_.messages.clear();

        EXPECT_EQ(RunDisplay().exitCode, 0);
        EXPECT_TRUE(messages_.messages.empty());
        ASSERT_TRUE(fileExists(bmp()));
        // Output keys of the entries file never redirect the wallpaper.
        EXPECT_TRUE(FilesIn(otherOut).empty());
        const QImage image = output();
        // Colours still come from the data file even when the entries come from elsewhere.
        EXPECT_TRUE(Near(image.pixel(CellAt(0, 2).free()), kToday));
        EXPECT_TRUE(Near(image.pixel(590, 5), kGrey));
        EXPECT_TRUE(Near(image.pixel(CellAt(0, 2).firstEntry()), c.fromEntriesFile ? kRed : kLime));
        // The countdown follows the chosen file too: 15.01 is 5 days after today, 12.01 is 2.
        EXPECT_EQ(listedDay("10.01.2024"),
                  c.fromEntriesFile ? "10.01.2024\t\t5\tT:Andere" : "10.01.2024\t\t2\tT:Daten");
    }
}

struct DateCase {
    const char* today;
    const char* firstDay;
    int weekday;  // column of the highlighted day, 0 = Monday
    QRgb picture;
};

TEST_F(DisplayRun, SystemdatumMovesWindowHighlightAndPicture) {
    const std::string folder = root() + "bilder/";
    QImage picture(20, 20, QImage::Format_RGB32);
    // Three single-colour pictures, so the sampled pixel tells which one was drawn.
    for (const auto& [name, colour] : {std::pair{"a.bmp", kRed}, {"b.bmp", kLime}, {"c.bmp", kBlue}}) {
        picture.fill(colour);
        fs::create_directories(folder);
        WriteBmp(picture, folder + name);
    }
    // GrafikV names a folder rather than a single picture.
    writeData({{"GrafikV", folder}});
    // 10.01.2024 is day 45301 (45301 mod 3 = 1), 12.01.2024 day 45303, 17.01.2024 day 45308.
    const std::vector<DateCase> cases = {
        {"10.01.2024", "08.01.2024", 2, kLime},
        {"12.01.2024", "08.01.2024", 4, kRed},
        {"17.01.2024", "15.01.2024", 2, kBlue},
    };
    for (const DateCase& c : cases) {
        SCOPED_TRACE(c.today);
        SetSwitches({std::string("/Systemdatum=") + c.today});
        EXPECT_EQ(RunDisplay().exitCode, 0);
        const QImage image = output();
        // (570, 270) lies inside the 20 x 20 picture drawn at (560, 260).
        EXPECT_TRUE(Near(image.pixel(570, 270), c.picture));
        // Only the column of today's weekday in week 0 may show the today colour.
        for (int weekday = 0; weekday < 7; ++weekday) {
            EXPECT_TRUE(Near(image.pixel(CellAt(0, weekday).free()), weekday == c.weekday ? kToday : kNormal))
                << weekday;
        }
        const std::vector<std::string> days = listDays();
        // The window spans four weeks starting on the Monday of today's week, so 17.01.2024 starts
        // it at 15.01.2024.
        ASSERT_EQ(days.size(), 28u);
        EXPECT_TRUE(days.front().starts_with(std::string(c.firstDay) + "\t")) << days.front();
    }
}

// ---------------------------------------------------------------------------------------
// Failures

struct FolderFailure {
    const char* name;
    std::optional<std::string> folder;  // std::nullopt: no data file at all
    std::string message;
};

TEST_F(DisplayRun, AnUnusableOutputFolderIsReportedOnceAndEndsTheRun) {
    const std::string blocker = root() + "a-file";
    writeFile(blocker, "x");
    // A folder without write rights, a path under a regular file, and no data file at all, where
    // the message carries an empty folder name.
    const std::vector<FolderFailure> cases = {
        {"read-only folder", "/proc", "Sie haben keine Schreibrechte für das Verzeichnis\n/proc/"},
        {"folder below a file", blocker + "/sub",
         "Das Verzeichnis\n" + blocker + "/sub/\nwurde nicht gefunden."},
        {"no data file", std::nullopt, "Das Verzeichnis\n\nwurde nicht gefunden."},
    };
    for (const FolderFailure& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round starts without a data file; only cases with a folder write one again.
        fs::remove(dataFile_);
        if (c.folder)
            writeData({{"Ausgabeverzeichnis", *c.folder}});
        messages_.messages.clear();
        EXPECT_EQ(RunDisplay().exitCode, 1);
        ASSERT_EQ(messages_.messages.size(), 1u);
        EXPECT_EQ(messages_.messages[0].kind, MessageKind::Error);
        EXPECT_EQ(messages_.messages[0].text, c.message);
        // A failed folder check ends the run before any output is written, any wallpaper is
        // registered or any tool is called.
        EXPECT_TRUE(FilesIn(out_).empty());
        EXPECT_EQ(registry("Wallpaper"), "<none>");
        EXPECT_FALSE(fileExists(toolLog()));
    }
}

TEST_F(DisplayRun, AMalformedCountdownFontEndsTheRunWithTheConversionError) {
    SetSwitches({"/Systemdatum=10.01.2024"});
    writeData(
        {{"CountdownDatum", "12.01.2024"}, {"CountdownATM", "3"}, {"CountdownFont", "Arial;zehn;0;0;"}});
    EXPECT_EQ(RunDisplay().exitCode, 1);
    ASSERT_EQ(messages_.messages.size(), 1u);
    EXPECT_EQ(messages_.messages[0].kind, MessageKind::Error);
    EXPECT_EQ(messages_.messages[0].text, "'zehn' ist kein gültiger Integerwert");
    EXPECT_TRUE(FilesIn(out_).empty());
    EXPECT_EQ(registry("Wallpaper"), "<none>");
}

// A background picture cut short is drawn as far as it decodes (with a note on standard
// error); the calendar is made and installed all the same.
TEST_F(DisplayRun, ATruncatedBackgroundPictureDoesNotStopTheWallpaper) {
    // A first clean run gives the output and the tool call count to compare against.
    SetSwitches({"/Systemdatum=10.01.2024"});
    writeData({});
    ASSERT_EQ(RunDisplay().exitCode, 0);
    const std::string before = readFile(bmp());
    const size_t callsBefore = toolCalls().size();

    // Varied pixels give the JPEG real data to cut.
    QImage noise(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x)
            noise.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (x + 3 * y) % 256));
    }
    const std::string jpeg = root() + "bilder/Bild.jpg";
    fs::create_directories(root() + "bilder");
    WriteJpeg(noise, jpeg, 90);
    const std::string whole = readFile(jpeg);
    // Keeping only the first half of the encoded bytes leaves a picture that decodes only in part.
    writeFile(jpeg, whole.substr(0, whole.size() / 2));
    writeData({{"GrafikD", jpeg}});

    EXPECT_EQ(RunDisplay().exitCode, 0);
    EXPECT_TRUE(messages_.messages.empty());
    const QImage image = output();
    // The grid is painted, and the picture's decoded top rows show at its place.
    EXPECT_TRUE(Near(image.pixel(CellAt(0, 2).free()), kToday));
    // (561, 261) is inside the picture area; a non-grey pixel there shows decoded picture rows
    // with tolerance 8.
    EXPECT_FALSE(Near(image.pixel(561, 261), kGrey, 8));
    // The wallpaper is written anew and installed again despite the broken picture.
    EXPECT_NE(readFile(bmp()), before);
    EXPECT_GT(toolCalls().size(), callsBefore);
}

// The program starts the canvas and its background picture before its application object
// exists. A run takes that canvas only while the design is still the one it was made for:
// whatever changed in between (the data file, or the design file of the picture), the
// wallpaper and the messages are those of a run without it.
struct PreparedCase {
    const char* name;
    Keys before;
    Keys after;
    // The design file of the picture, written after the preparation; empty: none.
    std::string pictureDesign;
};

TEST_F(DisplayRun, APreparedCanvasIsTakenOnlyWhileTheDesignIsTheSame) {
    SetSwitches({"/Systemdatum=10.01.2024"});
    fs::create_directories(root() + "bilder");
    // Hard-edged stripes make any shift or scaling of the picture change the output bytes.
    QImage stripes(80, 60, QImage::Format_RGB32);
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 80; ++x)
            stripes.setPixel(x, y, (x / 10) % 2 ? kBlue : kRed);
    }
    const std::string jpeg = root() + "bilder/Streifen.jpg";
    WriteJpeg(stripes, jpeg, 95);
    const std::string pictureDesign = fs::path(dataFile_).parent_path().string() + "/Streifen.ini";
    const std::string broken = root() + "bilder/Kaputt.jpg";
    writeFile(broken, "kein Bild");
    const Keys picture = {{"GrafikD", jpeg}, {"GrafikX", "10"}, {"GrafikY", "200"}};
    // Each case changes one part of the design between preparation and run; "nothing changed" and
    // "unreadable picture" keep it the same.
    const PreparedCase cases[] = {
        {"nothing changed", picture, picture, ""},
        {"background colour", {{"FarbeHG", ColorText(kGrey)}}, {{"FarbeHG", ColorText(kBlue)}}, ""},
        {"picture added", {}, picture, ""},
        {"picture moved", picture, {{"GrafikD", jpeg}, {"GrafikX", "-30"}, {"GrafikY", "250"}}, ""},
        {"picture left out", picture, {}, ""},
        {"size", picture, {{"GrafikD", jpeg}, {"Breite", "640"}, {"Hoehe", "320"}}, ""},
        {"design file of the picture", picture, picture, "[Standard]\nGrafikX=300\nFarbeHG=$00FF0000\n"},
        {"unreadable picture", {{"GrafikD", broken}}, {{"GrafikD", broken}}, ""},
    };
    // Collects the texts and clears the sink, so each run is compared on its own messages.
    const auto shownMessages = [this] {
        std::vector<std::string> texts;
        for (const auto& m : messages_.messages)
            texts.push_back(m.text);
        messages_.messages.clear();
        return texts;
    };
    const auto wallpaper = [this] { return fileExists(bmp()) ? readFile(bmp()) : ""; };
    // Each case first runs unprepared with the final design as reference, then prepares with the
    // first design, switches to the final one and must match the reference in exit code, bytes and
    // messages.
    for (const PreparedCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(bmp());
        fs::remove(pictureDesign);
        writeData(c.after);
        if (!c.pictureDesign.empty())
            writeFile(pictureDesign, c.pictureDesign);
        const int exitCode = RunDisplay().exitCode;
        const std::string unprepared = wallpaper();
        const std::vector<std::string> expectedMessages = shownMessages();

        fs::remove(bmp());
        fs::remove(pictureDesign);
        // The prepared canvas must see the design before the change.
        writeData(c.before);
        PrepareDisplay();
        if (c.after != c.before) {
            writeData(c.after);
            // A change within the file system's time resolution would pass unseen.
            fs::last_write_time(dataFile_, fs::last_write_time(dataFile_) + std::chrono::seconds(2));
        }
        if (!c.pictureDesign.empty())
            writeFile(pictureDesign, c.pictureDesign);
        EXPECT_EQ(RunDisplay().exitCode, exitCode);
        // Compared with EXPECT_TRUE so a mismatch does not print the whole bitmap.
        EXPECT_TRUE(wallpaper() == unprepared) << "a different wallpaper";
        EXPECT_EQ(shownMessages(), expectedMessages);
    }
    // The picture design file would otherwise be read by later tests.
    fs::remove(pictureDesign);
}

// A JPEG wallpaper is the encoding of the finished bitmap (the bitmap written as BMP by the same
// design, encoded afterwards). With a JPEG picture decoded straight onto the canvas and a PNG
// one drawn after its decode.
TEST_F(DisplayRun, AJpegWallpaperIsTheEncodingOfTheFinishedBitmap) {
    SetSwitches({"/Systemdatum=10.01.2024"});
    fs::create_directories(root() + "bilder");
    // A gradient over the whole wallpaper makes every pixel depend on the picture.
    QImage gradient(600, 300, QImage::Format_RGB32);
    for (int y = 0; y < 300; ++y) {
        for (int x = 0; x < 600; ++x)
            gradient.setPixel(x, y, qRgb(x * 255 / 600, y * 255 / 300, (x + y) % 256));
    }
    const std::string jpeg = root() + "bilder/Verlauf.jpg";
    const std::string png = root() + "bilder/Verlauf.png";
    WriteJpeg(gradient, jpeg, 95);
    WritePng(gradient, png);
    const std::string entries = "[Termine]\n0000=10.01.2024;Daten;clLime;\n0001=15.01.2024;Mehr Daten;;\n";
    for (const std::string& picture : {jpeg, png}) {
        SCOPED_TRACE(picture);
        // FarbeNormal and FarbeTransparent carry the same value, and the countdown adds its
        // drawing to the finished bitmap.
        const Keys design = {{"GrafikD", picture},
                             {"GrafikX", "0"},
                             {"GrafikY", "0"},
                             {"FarbeNormal", "$1FFFFFFF"},
                             {"FarbeTransparent", "$1FFFFFFF"},
                             {"CountdownDatum", "12.01.2024"}};
        Keys bmpDesign = design;
        bmpDesign["AusgabeAls"] = "0";
        writeData(bmpDesign, entries);
        ASSERT_EQ(RunDisplay().exitCode, 0);
        QImage finished;
        // Re-reading the BMP gives exactly the bitmap the design produced.
        LoadPicture(finished, bmp());
        const std::string expected = root() + "erwartet.jpg";
        // Encoding at quality 90 is the expectation; the program's JPEG must be byte for byte this
        // file.
        WriteJpeg(finished, expected, 90);

        Keys jpegDesign = design;
        jpegDesign["AusgabeAls"] = "1";
        writeData(jpegDesign, entries);
        ASSERT_EQ(RunDisplay().exitCode, 0);
        EXPECT_TRUE(readFile(out_ + "zimWandblatt.jpg") == readFile(expected)) << "a different file";
        EXPECT_TRUE(messages_.messages.empty());
    }
}

// ---------------------------------------------------------------------------------------
// The day listing

TEST_F(DisplayRun, ListDaysWritesDateHolidayCountdownAndEntries) {
    // 20.12.2024 is a Friday, so the window starts on Monday 16.12.2024.
    SetSwitches({"/Systemdatum=20.12.2024"});
    // One entry per section kind: dated, birthday, repeating, span and multi-date.
    writeData({{"CountdownDatum", "24.12.2024"}, {"CountdownATM", "3"}},
              "[Termine]\n0000=23.12.2024;Feier;clRed;\n0001=23.12.2024;Zweiter;clRed;\n"
              "[Geburtstage]\n0000=18.12.1950;Opa;clFuchsia;\n"
              "[Zyklisch]\n0000=27.12.2024;7;Müll;clYellow;3;\n"
              "[Zeitraum]\n0000=30.12.2024;02.01.2025;Ferien;clGreen;3;\n"
              "[Multi]\n0000=Training;clLime;3;06.01.2025;\n");
    // Days 16 to 19 show no countdown; from 20.12 it counts 4 down to 0 on 24.12, then stops. The
    // 1950 birthday shows the age 74, the 7-day cycle marks 20.12, 27.12, 03.01 and 10.01, and the
    // span covers 30.12 to 02.01 inclusive.
    const std::map<std::string, std::string> special = {
        {"18.12.2024", "18.12.2024\t\t\tG:74 Opa"},
        {"20.12.2024", "20.12.2024\t\t4\tY:Müll"},
        {"21.12.2024", "21.12.2024\t\t3"},
        {"22.12.2024", "22.12.2024\t\t2"},
        {"23.12.2024", "23.12.2024\t\t1\tT:Feier\tT:Zweiter"},
        {"24.12.2024", "24.12.2024\t\t0"},
        {"25.12.2024", "25.12.2024\tWeihnachten\t"},
        {"26.12.2024", "26.12.2024\tWeihnachten\t"},
        {"27.12.2024", "27.12.2024\t\t\tY:Müll"},
        {"30.12.2024", "30.12.2024\t\t\tZ:Ferien"},
        {"31.12.2024", "31.12.2024\t\t\tZ:Ferien"},
        {"01.01.2025", "01.01.2025\tNeujahr\t\tZ:Ferien"},
        {"02.01.2025", "02.01.2025\t\t\tZ:Ferien"},
        {"03.01.2025", "03.01.2025\t\t\tY:Müll"},
        {"06.01.2025", "06.01.2025\t\t\tM:Training"},
        {"10.01.2025", "10.01.2025\t\t\tY:Müll"},
    };
    std::vector<std::string> expected;
    // Adding whole numbers to the date value steps one day each.
    const TDateTime first = EncodeDate(2024, 12, 16);  // Monday of the week of 20.12.2024
    for (int i = 0; i < 28; ++i) {
        const std::string date = DateToText(first + i);
        const auto it = special.find(date);
        expected.push_back(it != special.end() ? it->second : date + "\t\t");
    }
    // 16.12.2024 plus 27 days is 12.01.2025, so the last of the 28 lines has no holiday, countdown
    // or entry.
    EXPECT_EQ(expected.back(), "12.01.2025\t\t");
    EXPECT_EQ(listDays(), expected);
    EXPECT_TRUE(messages_.messages.empty());
}

// ---------------------------------------------------------------------------------------
// The program itself

#ifdef ZIM_DISPLAY_EXE

using test::ProgramRun;

// Runs the program without a display, in the temporary home of the test.
ProgramRun RunProgram(const QStringList& arguments,
                      const QString& program = QStringLiteral(ZIM_DISPLAY_EXE)) {
    // Dropping these variables keeps the program from reaching any display, so it must cope
    // without one.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    return test::RunBuiltProgram(program, arguments, env);
}

TEST_F(DisplayRun, TheProgramRunsWithoutADisplay) {
    // Help and version are answered on standard output with exit code 0.
    const ProgramRun help = RunProgram({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.starts_with("Aufruf: zimWandblatt_Anzeigen")) << help.out;

    const ProgramRun version = RunProgram({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "zimWandblatt 1.50\n");

    // No data file yet: the folder message goes to standard error.
    const ProgramRun first = RunProgram({});
    EXPECT_EQ(first.exitCode, 1);
    EXPECT_NE(first.err.find("Das Verzeichnis\n\nwurde nicht gefunden."), std::string::npos) << first.err;
    EXPECT_FALSE(fileExists(bmp()));

    writeData({}, "[Termine]\n0000=10.01.2024;Daten;clLime;\n");
    const ProgramRun run = RunProgram({"/Systemdatum=10.01.2024"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ASSERT_TRUE(fileExists(bmp()));
    const QImage image = output();
    EXPECT_TRUE(Near(image.pixel(CellAt(0, 2).free()), kToday));
    EXPECT_TRUE(Near(image.pixel(CellAt(0, 2).firstEntry()), kLime));
    EXPECT_EQ(registry("Wallpaper"), bmp());
    EXPECT_NE(readFile(toolLog()).find("gsettings|set|org.gnome.desktop.background|picture-uri|"),
              std::string::npos);

    // Without CountdownDatum in this data file, the countdown field stays empty in the listed
    // line.
    const ProgramRun list = RunProgram({"--liste", "/Systemdatum=10.01.2024"});
    EXPECT_EQ(list.exitCode, 0);
    // One line per day of the four-week window.
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 28);
    EXPECT_NE(list.out.find("10.01.2024\t\t\tT:Daten\n"), std::string::npos) << list.out;
}

#endif

}  // namespace
}  // namespace zim
