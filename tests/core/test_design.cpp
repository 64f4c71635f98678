/*
 * Tests the table of design keys and how the painter and the options page use it. Each key's
 * painter and editor defaults are turned into text by DefaultText for a screen size and home
 * folder. That text is checked against the parser of the key's type, written to and read back from
 * INI files in a temporary home, and compared with exact file text. Further tests check the
 * per-image and options-page write orders, the numeric ranges and clamping, and the member
 * pointers through which ResetDesign and ReadDesign fill TDesignValues. ResetDesign has to run
 * before ReadDesign, because the reader leaves alone any field whose key is not in the file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "core/design.h"
#include "core/fields.h"
#include "core/fonts.h"
#include "platform/ini_file.h"
#include "support/test_support.h"

namespace zim {
namespace {

namespace k = design_key;

// Screen size and home folder for the defaults that depend on them. For example, the editor's
// XOffset is 1920 - 600 = 1320, and the painter's output folder is this home folder with
// ".zimWandblatt/" appended.
const TDesignEnv kFullHd{1920, 1080, "/home/anna/Dokumente/"};

// The two countdown keys are written by the options page, yet FindDesignKey does not find them.
// This predicate lets the options-page test accept them anyway.
bool IsCountdownKey(std::string_view key) {
    return key == k::CountdownDatum || key == k::CountdownATM;
}

// Every default is a valid value of its key's type, for the painter and the editor alike.
TEST(DesignKeys, DefaultsAreValidInTheirEncoding) {
    // A default whose source is NotShown has no text for that side, so it is skipped rather than
    // parsed. For example, the editor default of MitTerminDesign is nullopt.
    for (const TDesignKey& key : DesignKeys()) {
        for (const TDesignDefault* def : {&key.painterDefault, &key.editorDefault}) {
            if (def->source == TDesignDefault::Source::NotShown)
                continue;
            const std::string text = DefaultText(*def, kFullHd);
            SCOPED_TRACE(std::string(key.key) + "=" + text);
            switch (key.type) {
                case TDesignType::Integer:
                    EXPECT_NO_THROW(StrToInt(text));
                    break;
                case TDesignType::Bool:
                    EXPECT_TRUE(text == "0" || text == "1");
                    break;
                case TDesignType::Color:
                    EXPECT_NO_THROW(StringToColor(text));
                    // Parsing and printing a colour must give back the same text, so named
                    // defaults such as clBlack stay named and numeric ones keep the "$" form.
                    EXPECT_EQ(ColorToString(StringToColor(text)), text);
                    break;
                case TDesignType::Font: {
                    // The spec starts with non-default values, so the parse has fields to
                    // overwrite; only the absence of an exception is checked here.
                    TFontSpec f{"x", 1, 1, 1};
                    EXPECT_NO_THROW(TextToFont(text, f));
                    break;
                }
                case TDesignType::Text:
                    break;
            }
        }
    }
}

// Names must be unique after ASCII lowercasing. Looking up a lowercased name must return the same
// table entry, compared by address.
TEST(DesignKeys, NamesAreUniqueAndFoundWithoutRegardToCase) {
    std::set<std::string> seen;
    for (const TDesignKey& key : DesignKeys()) {
        EXPECT_TRUE(seen.insert(AsciiLower(key.key)).second) << key.key;
        EXPECT_EQ(FindDesignKey(AsciiLower(key.key)), &key);
    }
    // CountdownDatum has a name constant but no table entry, and "Farbe" matches only the start of
    // many key names; both give nullptr.
    EXPECT_EQ(FindDesignKey("CountdownDatum"), nullptr);
    EXPECT_EQ(FindDesignKey("Farbe"), nullptr);
}

// The per-image list must hold no duplicates, and its set of keys must be exactly the keys flagged
// perImage, in either direction.
TEST(DesignKeys, PerImageFileHoldsExactlyThePerImageKeysInItsOrder) {
    const auto order = PerImageKeys();
    std::set<std::string_view> inOrder(order.begin(), order.end());
    EXPECT_EQ(inOrder.size(), order.size()) << "a key written twice";
    for (const TDesignKey& key : DesignKeys()) {
        EXPECT_EQ(inOrder.count(key.key) == 1, key.perImage) << key.key;
    }
    EXPECT_EQ(order.front(), k::FarbeSA);
    EXPECT_EQ(order.back(), k::MitTagesHintergrundbild);
    // MitTerminDesign, then the entry colours by kind T, G, Z, Y, M, text colour before background.
    const auto at = std::find(order.begin(), order.end(), k::MitTerminDesign);
    ASSERT_NE(at, order.end());
    const std::string_view entryColours[] = {
        k::FarbeTerminTVG, k::FarbeTerminTHG, k::FarbeTerminGVG, k::FarbeTerminGHG, k::FarbeTerminZVG,
        k::FarbeTerminZHG, k::FarbeTerminYVG, k::FarbeTerminYHG, k::FarbeTerminMVG, k::FarbeTerminMHG};
    // Compares the ten entry-colour names that follow MitTerminDesign, pairwise and in order.
    EXPECT_TRUE(std::equal(std::begin(entryColours), std::end(entryColours), at + 1));
}

// The options-page list must hold exactly the keys that have an editor default. The only names it
// may hold outside the table are the two countdown keys.
TEST(DesignKeys, OptionsPageWritesTheKeysItShowsAndTheCountdown) {
    const auto order = OptionsPageKeys();
    std::set<std::string_view> inOrder(order.begin(), order.end());
    EXPECT_EQ(inOrder.size(), order.size()) << "a key written twice";
    for (const TDesignKey& key : DesignKeys()) {
        const bool shown = key.editorDefault.source != TDesignDefault::Source::NotShown;
        EXPECT_EQ(inOrder.count(key.key) == 1, shown) << key.key;
    }
    for (std::string_view key : order) {
        EXPECT_TRUE(FindDesignKey(key) != nullptr || IsCountdownKey(key)) << key;
    }
    EXPECT_EQ(order.front(), k::Modus);
    EXPECT_EQ(order.back(), k::Ausgabeverzeichnis);
    const auto font = std::find(order.begin(), order.end(), k::CountdownFont);
    // Makes sure CountdownFont was found and is followed by two keys before the final
    // Ausgabeverzeichnis, so that font[1] and font[2] can be read.
    ASSERT_LE(font + 2, order.end() - 1);
    EXPECT_EQ(font[1], k::CountdownDatum);
    EXPECT_EQ(font[2], k::CountdownATM);
}

TEST(DesignKeys, PainterAndEditorDefaults) {
    // The values a data file without design keys renders with.
    EXPECT_EQ(PainterDefaultInt(k::Modus), 1);
    // Painter defaults are read with and without an environment. The ones that depend on the
    // screen, such as Breite and Hoehe, take kFullHd's 1920 and 1080.
    EXPECT_EQ(PainterDefaultInt(k::AusgabeAls), 0);
    EXPECT_EQ(PainterDefaultText(k::Bundesland, kFullHd), "SN");
    EXPECT_EQ(PainterDefaultInt(k::Breite, kFullHd), 1920);
    EXPECT_EQ(PainterDefaultInt(k::Hoehe, kFullHd), 1080);
    EXPECT_EQ(PainterDefaultInt(k::XOffset, kFullHd), 114);
    EXPECT_EQ(PainterDefaultInt(k::YOffset, kFullHd), 324);
    EXPECT_EQ(PainterDefaultInt(k::NotizX), 100);
    EXPECT_EQ(PainterDefaultColor(k::FarbeNormal), clBlack);
    EXPECT_EQ(PainterDefaultColor(k::FarbeHeute), 0xC0DCC0);
    EXPECT_EQ(PainterDefaultColor(k::NotizHG), clInfoBk);
    EXPECT_EQ(PainterDefaultColor(k::FarbeTerminMVG), clBlack);
    EXPECT_EQ(PainterDefaultColor(k::FarbeTerminMHG), clWhite);
    EXPECT_EQ(PainterDefaultInt(k::MitTerminDesign), 0);
    EXPECT_EQ(PainterDefaultText(k::GrafikD, kFullHd), "");
    EXPECT_EQ(PainterDefaultText(k::Ausgabeverzeichnis, kFullHd), "/home/anna/Dokumente/.zimWandblatt/");

    // The options page puts the calendar 600 pixels left of and 400 above the lower right corner.
    EXPECT_EQ(EditorDefaultInt(k::XOffset, kFullHd), 1320);
    EXPECT_EQ(EditorDefaultInt(k::YOffset, kFullHd), 680);
    EXPECT_EQ(EditorDefaultInt(k::XOffset, {1024, 768, ""}), 424);
    EXPECT_EQ(EditorDefaultInt(k::Modus), 0);
    EXPECT_EQ(EditorDefaultInt(k::NotizY), 0);
    EXPECT_EQ(EditorDefaultColor(k::FarbeNormal), clTeal);
    EXPECT_EQ(EditorDefaultColor(k::FarbeHG), clTeal);
    EXPECT_EQ(EditorDefaultText(k::GrafikD, kFullHd), "(Bitte Hintergrundbild wählen...)");
    EXPECT_EQ(EditorDefaultText(k::GrafikV, kFullHd), "(Bitte Verzeichnis wählen...)");
    EXPECT_EQ(EditorDefaultText(k::Bundesland, kFullHd), "");
    EXPECT_EQ(EditorDefaultText(k::CountdownFont, kFullHd), "Arial;10;0;0;");
    // MitTerminDesign has no editor default, so the text accessor returns nullopt instead of
    // throwing.
    EXPECT_EQ(EditorDefaultText(k::MitTerminDesign, kFullHd), std::nullopt);

    TFontSpec f{"x", 1, 1, 1};
    // Parsing the default countdown font text must give a default-constructed TFontSpec, so the
    // text and the struct's defaults agree.
    TextToFont(DefaultCountdownFont, f);
    EXPECT_EQ(f, TFontSpec{});
    // With an empty home folder, the output folder is the relative ".zimWandblatt/".
    EXPECT_EQ(DefaultOutputFolder(""), ".zimWandblatt/");
}

// An unknown name, a typed accessor on a key of another type, or a typed editor accessor on these
// two keys each throw invalid_argument rather than return a fallback.
TEST(DesignKeys, MisusedAccessorsThrow) {
    EXPECT_THROW(PainterDefaultInt("Unbekannt"), std::invalid_argument);
    EXPECT_THROW(PainterDefaultColor(k::Modus), std::invalid_argument);
    EXPECT_THROW(PainterDefaultInt(k::FarbeSA), std::invalid_argument);
    EXPECT_THROW(EditorDefaultInt(k::MitTerminDesign), std::invalid_argument);
    EXPECT_THROW(EditorDefaultColor(k::FarbeTerminTVG), std::invalid_argument);
    EXPECT_THROW(EditorDefaultText("Unbekannt", kFullHd), std::invalid_argument);
}

// Fixture that gives each test its own temporary root() directory for the INI files.
class DesignFile : public test::TempHome {};

// Every default written in its encoding reads back through the reader of its type.
TEST_F(DesignFile, DefaultsRoundTripThroughTheFile) {
    // The writer is confined to a block, so the file is saved and its object destroyed before a
    // fresh IniFile reads it.
    const std::string path = root() + "design.ini";
    {
        IniFile ini(path);
        for (const TDesignKey& key : DesignKeys()) {
            ini.writeString("Standard", key.key, DefaultText(key.painterDefault, kFullHd));
        }
        ini.save();
    }
    IniFile ini(path);
    for (const TDesignKey& key : DesignKeys()) {
        const std::string text = DefaultText(key.painterDefault, kFullHd);
        SCOPED_TRACE(key.key);
        switch (key.type) {
            case TDesignType::Integer:
                // Each read uses a fallback (-12345, true, 0x123456, "?") so that a key missing
                // from the file shows up as a mismatch.
                EXPECT_EQ(ini.readInteger("Standard", key.key, -12345), StrToInt(text));
                break;
            case TDesignType::Bool:
                EXPECT_EQ(ini.readBool("Standard", key.key, true), text == "1");
                break;
            case TDesignType::Color:
                EXPECT_EQ(ReadColor(ini, "Standard", key.key, 0x123456), StringToColor(text));
                break;
            // Fonts are stored and read as plain text, just like Text keys.
            case TDesignType::Font:
            case TDesignType::Text:
                EXPECT_EQ(ini.readString("Standard", key.key, "?"), text);
                break;
        }
    }
}

// The per-image file must list its keys in PerImageKeys order, each written with its painter
// default text.
TEST_F(DesignFile, PerImageFileIsWrittenInItsOrder) {
    const std::string path = root() + "bild.jpg.ini";
    {
        IniFile ini(path);
        for (std::string_view key : PerImageKeys()) {
            ini.writeString("Standard", key, PainterDefaultText(key, kFullHd));
        }
        ini.save();
    }
    const std::string text = readFile(path);
    // rfind(..., 0) == 0 tests that the file starts with this text. The middle block is found with
    // find, and the tail with ends_with.
    EXPECT_EQ(
        text.rfind("[Standard]\nFarbeSA=clSilver\nFarbeSO=clSilver\nFarbeFT=clRed\nFarbeNormal=clBlack\n"
                   "FarbeHG=clBlack\nFarbeHeute=$00C0DCC0\nFarbeGitter=clBlack\nFarbeSchrift=clBlack\n"
                   "FarbeTransparent=clWhite\nXOffset=114\nYOffset=324\nCountdownFont=Arial;10;0;0;\n",
                   0),
        0u);
    EXPECT_NE(text.find("MitTerminDesign=0\nFarbeTerminTVG=clBlack\nFarbeTerminTHG=clWhite\n"),
              std::string::npos);
    EXPECT_TRUE(text.ends_with("FarbeTerminMHG=clWhite\nMitTagesHintergrundbild=0\n"));
}

// The ranges keep the painter's grid sums inside an int and its coordinates far inside Qt's
// fixed-point raster (2^25): a cell edge is at most an offset plus six cells and their gaps
// and one more cell (and the week label's width) away from the origin.
TEST(DesignKeys, RangesKeepThePainterArithmeticInBounds) {
    // Returns the key's {minimum, maximum}. For an unknown key it records a failure and returns
    // {0, 0}, so the remaining checks can still run.
    const auto range = [](std::string_view key) {
        const TDesignKey* k = FindDesignKey(key);
        EXPECT_NE(k, nullptr) << key;
        return k ? std::pair<long long, long long>{k->minimum, k->maximum}
                 : std::pair<long long, long long>{};
    };
    // 2^25 = 33554432 is the limit that a coordinate's distance from the origin must stay under.
    const long long limit = 1LL << 25;
    for (const auto [offset, cell, gap] : {std::tuple{k::XOffset, k::TagBreite, k::TagRand},
                                           std::tuple{k::YOffset, k::TagHoehe, k::TagRand}}) {
        SCOPED_TRACE(std::string(offset));
        // Worst case is the largest offset plus seven cells and seven gaps. For example, if
        // XOffset reaches 1000000 and TagBreite and TagRand reach 100000, the sum is 1000000 +
        // 700000 + 700000 = 2400000, well under 2^25.
        const long long farthest = std::max(std::abs(range(offset).first), std::abs(range(offset).second)) +
                                   7 * std::max(std::abs(range(cell).first), std::abs(range(cell).second)) +
                                   7 * std::max(std::abs(range(gap).first), std::abs(range(gap).second));
        EXPECT_LT(farthest, limit);
    }
    // Image and note positions are used directly as coordinates, so each bound alone must stay
    // under the limit.
    for (std::string_view key : {k::GrafikX, k::GrafikY, k::NotizX, k::NotizY}) {
        EXPECT_LT(std::max(std::abs(range(key).first), std::abs(range(key).second)), limit) << key;
    }
    // Cell sizes may not go below zero.
    EXPECT_GE(range(k::TagBreite).first, 0);
    EXPECT_GE(range(k::TagHoehe).first, 0);
    // Sizes keep their sign, so that one that is not positive is refused rather than made 1.
    EXPECT_EQ(range(k::Breite).first, -range(k::Breite).second);
    EXPECT_EQ(range(k::Hoehe).first, -range(k::Hoehe).second);
    // A font of the largest size measures well inside an int: points * 96 / 72 pixels.
    EXPECT_LT(std::max(std::abs(range(k::CountdownFont).first), range(k::CountdownFont).second) * 96 / 72,
              10000);
}

// Every Integer key needs a non-empty range. A default lies inside it when ClampDesignNumber
// returns the default unchanged; this is checked for the painter default and, where the editor
// shows the key, the editor default.
TEST(DesignKeys, EveryIntegerKeyHasARangeHoldingItsDefaults) {
    const TDesignEnv env{1920, 1080, ""};
    for (const TDesignKey& key : DesignKeys()) {
        if (key.type != TDesignType::Integer)
            continue;
        SCOPED_TRACE(std::string(key.key));
        EXPECT_LT(key.minimum, key.maximum);
        const int painter = PainterDefaultInt(key.key, env);
        EXPECT_EQ(ClampDesignNumber(key.key, painter), painter);
        if (key.editorDefault.source != TDesignDefault::Source::NotShown) {
            const int editor = EditorDefaultInt(key.key, env);
            EXPECT_EQ(ClampDesignNumber(key.key, editor), editor);
        }
    }
}

// ReadDesignInteger reads a number and clamps it to its key's range. Text that is not a number
// yields the fallback, here 100.
TEST_F(DesignFile, NumbersReadAreClampedToTheirKeysRange) {
    const std::string file = root() + "d.ini";
    struct Case {
        std::string_view key;
        const char* text;
        int expected;
    };
    const Case cases[] = {
        {k::TagBreite, "2147483647", 100000},
        {k::TagBreite, "-1", 0},
        {k::TagRand, "-2147483648", -100000},
        {k::XOffset, "1000001", 1000000},
        {k::YOffset, "-999999", -999999},
        {k::Breite, "0", 0},
        {k::Hoehe, "-5", -5},
        {k::Breite, "-2147483648", -(1 << 28)},
        {k::Hoehe, "70000", 70000},
        {k::Breite, "2147483647", 1 << 28},
        {k::TerminAusrichtung, "7", 7},
        {k::Modus, "257", 257},
        {k::NotizX, "keine Zahl", 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.text);
        // The file is rewritten whole for each case, so it holds only the key under test.
        writeFile(file, "[Standard]\n" + std::string(c.key) + "=" + c.text + "\n");
        const IniFile ini(file);
        EXPECT_EQ(ReadDesignInteger(ini, "Standard", c.key, 100), c.expected);
    }
    // Keys without a range and unknown keys pass the value through.
    EXPECT_EQ(ClampDesignNumber(k::FarbeHG, -7), -7);
    EXPECT_EQ(ClampDesignNumber("Unbekannt", 2147483647), 2147483647);
    EXPECT_EQ(ClampFontSize(2147483647), 1000);
    // Written as -2147483647 - 1, because 2147483648 does not fit in an int literal.
    EXPECT_EQ(ClampFontSize(-2147483647 - 1), -1000);
    EXPECT_EQ(ClampFontSize(12), 12);
}

// The painter's fields as the table names them: each key with a field has its own, and
// ResetDesign gives each the key's painter default.
TEST(DesignKeys, EachFieldIsNamedOnceAndResetToItsPainterDefault) {
    // The member pointers seen so far are collected to find a field named twice. The values start
    // from ResetDesign with kFullHd, so each can be compared with its key's painter default.
    std::vector<TDesignField> fields;
    TDesignValues design;
    ResetDesign(design, kFullHd);
    int named = 0;
    for (const TDesignKey& key : DesignKeys()) {
        // Keys whose field is monostate have no painter field and are not counted.
        if (std::holds_alternative<std::monostate>(key.field))
            continue;
        SCOPED_TRACE(std::string(key.key));
        ++named;
        EXPECT_EQ(std::find(fields.begin(), fields.end(), key.field), fields.end()) << "a field named twice";
        fields.push_back(key.field);
        const std::string text = PainterDefaultText(key.key, kFullHd);
        // An int field holds either an integer or a colour, so its expected value is parsed by the
        // key's type.
        if (const auto* number = std::get_if<int TDesignValues::*>(&key.field)) {
            EXPECT_TRUE(key.type == TDesignType::Integer || key.type == TDesignType::Color);
            EXPECT_EQ(design.*(*number),
                      key.type == TDesignType::Color ? StringToColor(text) : StrToInt(text));
        } else if (const auto* flag = std::get_if<bool TDesignValues::*>(&key.field)) {
            EXPECT_EQ(key.type, TDesignType::Bool);
            EXPECT_EQ(design.*(*flag), text == "1");
        } else {
            // The only alternative left is a string member, which takes the default text verbatim.
            EXPECT_EQ(design.*std::get<std::string TDesignValues::*>(key.field), text);
        }
    }
    // Every key the painter's design reader reads: colours, numbers, the font and both switches.
    EXPECT_EQ(named, 35);
    // Spot checks: Breite takes the screen width from the environment, and the font stays stored
    // as text.
    EXPECT_EQ(design.Breite, 1920);
    EXPECT_EQ(design.YOffset, 324);
    EXPECT_EQ(design.NotizHG, clInfoBk);
    EXPECT_EQ(design.CountdownFont, "Arial;10;0;0;");
}

// The design reader walks the table: every field takes its key's value; the colours of the
// entry kinds only when the same file turns MitTerminDesign on; the two switches fall back to
// off, the other fields keep what they held; numbers are clamped.
TEST_F(DesignFile, TheDesignReaderSetsEveryFieldOfItsKey) {
    const std::string file = root() + "d.ini";
    TDesignValues design;
    ResetDesign(design, kFullHd);
    // Set to true first, so the reader's falling back to off is visible: the file below has no
    // MitTagesHintergrundbild.
    design.MitTagesHintergrundbild = true;
    // TagBreite=200000 lies above its range and is read as 100000. The font text is taken
    // verbatim, without being parsed.
    writeFile(
        file,
        "[Standard]\nBreite=800\nHoehe=600\nXOffset=-5\nYOffset=7\nGrafikX=1\nGrafikY=2\nNotizX=3\n"
        "NotizY=4\nTagBreite=200000\nTagHoehe=61\nTagRand=3\nTerminAusrichtung=2\nFarbeSA=clRed\n"
        "FarbeSO=clLime\nFarbeFT=clBlue\nFarbeNormal=clTeal\nFarbeHG=clNavy\nFarbeHeute=clAqua\n"
        "FarbeTransparent=clFuchsia\nFarbeGitter=clGray\nFarbeSchrift=clMaroon\nNotizHG=clYellow\n"
        "CountdownFont=Courier;12;1;255\nMitTerminDesign=1\nFarbeTerminTVG=clRed\nFarbeTerminMHG=clLime\n");
    ReadDesign(IniFile(file), design);
    EXPECT_EQ(std::tuple(design.Breite, design.Hoehe, design.XOffset, design.YOffset, design.GrafikX,
                         design.GrafikY, design.NotizX, design.NotizY),
              std::tuple(800, 600, -5, 7, 1, 2, 3, 4));
    EXPECT_EQ(std::tuple(design.TagBreite, design.TagHoehe, design.TagRand, design.TerminAusrichtung),
              std::tuple(100000, 61, 3, 2));
    EXPECT_EQ(std::tuple(design.FarbeSA, design.FarbeSO, design.FarbeFT, design.FarbeNormal, design.FarbeHG),
              std::tuple(clRed, clLime, clBlue, clTeal, clNavy));
    EXPECT_EQ(std::tuple(design.FarbeHeute, design.FarbeTransparent, design.FarbeGitter, design.FarbeSchrift,
                         design.NotizHG),
              std::tuple(clAqua, clFuchsia, clGray, clMaroon, clYellow));
    EXPECT_EQ(design.CountdownFont, "Courier;12;1;255");
    EXPECT_TRUE(design.MitTerminDesign);
    // FarbeTerminGVG is not in the file, so it keeps clBlack from ResetDesign even though the
    // entry colours are read.
    EXPECT_EQ(std::tuple(design.FarbeTerminTVG, design.FarbeTerminMHG, design.FarbeTerminGVG),
              std::tuple(clRed, clLime, clBlack));
    EXPECT_FALSE(design.MitTagesHintergrundbild);

    // A second file without MitTerminDesign: the entry-kind colours are not read.
    writeFile(file, "[Standard]\nFarbeHeute=clSilver\nFarbeTerminTVG=clWhite\n");
    ReadDesign(IniFile(file), design);
    EXPECT_FALSE(design.MitTerminDesign);
    EXPECT_EQ(design.FarbeHeute, clSilver);
    EXPECT_EQ(design.FarbeTerminTVG, clRed);
    EXPECT_EQ(design.Breite, 800);
}

}  // namespace
}  // namespace zim
