/*
 * Tests the conversions between colour texts and TColor values. These cover the identifier table,
 * ColorToString and StringToColor with their round trip, and the more lenient ColorFromText. They
 * also cover reading and writing through an IniFile, and ResolveColor, which turns system colours
 * into RGB. kExpectedIdentifiers fixes the order and values that ColorIdentifiers must return. The
 * values keep red in the lowest byte and blue in the third, as RGBColor at the end confirms. The
 * failure tests expect TryStringToColor to leave its output alone, StringToColorDef to give its
 * default, and StringToColor to throw ConvertError.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "core/colors.h"
#include "platform/ini_file.h"
#include "platform/messages.h"
#include "support/test_support.h"

namespace zim {
namespace {

// One expected table entry. Values with the top bit set are system colours, and the rest are plain
// colours in blue-green-red byte order.
struct NamedValue {
    const char* name;
    uint32_t value;
};

// The identifiers as the data files of the Windows program spell them.
const NamedValue kExpectedIdentifiers[] = {
    {"clBlack", 0x000000},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clOlive", 0x008080},
    {"clNavy", 0x800000},
    {"clPurple", 0x800080},
    {"clTeal", 0x808000},
    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},
    {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},
    {"clNone", 0x1FFFFFFF},
    {"clScrollBar", 0x80000000},
    {"clBackground", 0x80000001},
    {"clActiveCaption", 0x80000002},
    {"clInactiveCaption", 0x80000003},
    {"clMenu", 0x80000004},
    {"clWindow", 0x80000005},
    {"clWindowFrame", 0x80000006},
    {"clMenuText", 0x80000007},
    {"clWindowText", 0x80000008},
    {"clCaptionText", 0x80000009},
    {"clActiveBorder", 0x8000000A},
    {"clInactiveBorder", 0x8000000B},
    {"clAppWorkSpace", 0x8000000C},
    {"clHighlight", 0x8000000D},
    {"clHighlightText", 0x8000000E},
    {"clBtnFace", 0x8000000F},
    {"clBtnShadow", 0x80000010},
    {"clGrayText", 0x80000011},
    {"clBtnText", 0x80000012},
    {"clInactiveCaptionText", 0x80000013},
    {"clBtnHighlight", 0x80000014},
    {"cl3DDkShadow", 0x80000015},
    {"cl3DLight", 0x80000016},
    {"clInfoText", 0x80000017},
    {"clInfoBk", 0x80000018},
};

// ASCII case changers that show StringToColor ignores case. The cast to unsigned char keeps bytes
// above 127 from reaching tolower or toupper as negative values, which those functions do not
// accept.
std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
std::string Upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

TEST(ColorIdentifiers, EveryIdentifierRoundTripsInAnyCase) {
    const auto table = ColorIdentifiers();
    // The sizes must agree before the loop, which indexes kExpectedIdentifiers with the table's
    // positions.
    ASSERT_EQ(table.size(), std::size(kExpectedIdentifiers));
    for (size_t i = 0; i < table.size(); ++i) {
        const auto& e = kExpectedIdentifiers[i];
        const auto value = static_cast<TColor>(e.value);
        SCOPED_TRACE(e.name);
        EXPECT_EQ(table[i].name, e.name);
        EXPECT_EQ(table[i].value, value);
        // Each identifier must survive both directions, and in all three spellings when read.
        EXPECT_EQ(ColorToString(value), e.name);
        EXPECT_EQ(StringToColor(e.name), value);
        EXPECT_EQ(StringToColor(Lower(e.name)), value);
        EXPECT_EQ(StringToColor(Upper(e.name)), value);
    }
}

// A value the table lacks is written as "$" and eight zero-padded upper-case hex digits. For
// example, 0xC0DCC0 gives "$00C0DCC0", and 0x80000019, one past clInfoBk, has no name either.
TEST(ColorToString, ValuesWithoutIdentifierAreEightHexDigits) {
    const struct {
        uint32_t value;
        const char* text;
    } cases[] = {
        {0x0000FF, "clRed"},       {0xC0DCC0, "$00C0DCC0"},   {0xA56E3A, "$00A56E3A"},
        {0x80000018, "clInfoBk"},  {0x80000019, "$80000019"}, {0xFFFFFFFF, "$FFFFFFFF"},
        {0x20000000, "$20000000"}, {0x000001, "$00000001"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ColorToString(static_cast<TColor>(c.value)), c.text);
        // Whatever ColorToString writes, StringToColor reads back.
        EXPECT_EQ(StringToColor(ColorToString(static_cast<TColor>(c.value))), static_cast<TColor>(c.value));
    }
}

// Three accepted forms: an identifier in any case, a signed decimal in 32-bit signed range, or "$"
// with hex digits. Decimals are read as signed 32-bit numbers, so -2147483624 wraps to 0x80000018,
// which is clInfoBk. Leading zeros may push a hex text past eight digits, as long as the value
// fits.
TEST(StringToColor, ReadsIdentifiersDecimalAndDollarHex) {
    const struct {
        const char* text;
        uint32_t value;
    } cases[] = {
        {"clred", 0x0000FF},
        {"CLRED", 0x0000FF},
        {"255", 0x0000FF},
        {"$000000FF", 0x0000FF},
        {"$ff", 0x0000FF},
        {"+255", 0x0000FF},
        {"-2147483624", 0x80000018},
        {"$80000018", 0x80000018},
        {"$00000000000000FF", 0x0000FF},
        {"2147483647", 0x7FFFFFFF},
        {"-2147483648", 0x80000000},
        {"$FFFFFFFF", 0xFFFFFFFF},
        {"0", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // out starts at 1, so the case for "0" shows a real write.
        TColor out = 1;
        EXPECT_TRUE(TryStringToColor(c.text, out));
        EXPECT_EQ(out, static_cast<TColor>(c.value));
        EXPECT_EQ(StringToColor(c.text), static_cast<TColor>(c.value));
    }
}

// Each text fails for one reason. The reasons are: a word not in the table, an empty or bare "$",
// nine significant hex digits, a decimal outside the signed 32-bit range, a fraction, a leading
// blank, the 0x prefix, doubled or lone signs, and trailing letters.
TEST(StringToColor, OtherTextsFailWithTheConversionError) {
    for (const char* text : {"red", "", "$", "$123456789", "2147483648", "-2147483649", "1.5", " 255", "0x1F",
                             "--1", "+-1", "-", "clMoneyGreen", "12a", "$-1", "BLUE2"}) {
        SCOPED_TRACE(text);
        // 7 is a marker value: a failed parse must leave out untouched.
        TColor out = 7;
        EXPECT_FALSE(TryStringToColor(text, out));
        EXPECT_EQ(out, 7);
        EXPECT_EQ(StringToColorDef(text, clTeal), clTeal);
        try {
            StringToColor(text);
            ADD_FAILURE() << "no ConvertError";
        } catch (const ConvertError& e) {
            // The message quotes the text exactly as given, so the empty text appears as two
            // adjacent quotes.
            EXPECT_EQ(std::string(e.what()), "'" + std::string(text) + "' ist kein gültiger Integerwert");
        }
    }
}

class ReadColorTest : public test::TempHome {};

// ReadColor returns the default for a missing key, an empty value, or text that is no colour. It
// expects the value trimmed of blanks (G) and freed of its surrounding quotes (F). Each key is
// read under two spellings of the section, so section names must match without case.
TEST_F(ReadColorTest, UnreadableMissingAndEmptyValuesGiveTheDefault) {
    const std::string path = root() + "farben.ini";
    writeFile(path, "[Standard]\nA=clred\nB=red\nC=\nD=$00C0DCC0\nE=-2147483624\nF=\"clLime\"\nG=  255  \n");
    IniFile ini(path);
    const struct {
        const char* key;
        TColor expected;
    } cases[] = {
        {"A", clRed},    {"B", clTeal}, {"C", clTeal}, {"D", 0xC0DCC0},
        {"E", clInfoBk}, {"F", clLime}, {"G", clRed},  {"missing", clTeal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ReadColor(ini, "Standard", c.key, clTeal), c.expected);
        EXPECT_EQ(ReadColor(ini, "standard", c.key, clTeal), c.expected);
    }
    // A section that does not exist also gives the default.
    EXPECT_EQ(ReadColor(ini, "Nirgends", "A", clInfoBk), clInfoBk);
}

// WriteColor stores the ColorToString form, so a named colour is written by its name and any other
// as "$" hex. The saved text is checked byte for byte before reading back.
TEST_F(ReadColorTest, WrittenColourReadsBack) {
    const std::string path = root() + "farben.ini";
    {
        IniFile ini(path);
        WriteColor(ini, "Standard", "FarbeHeute", 0xC0DCC0);
        WriteColor(ini, "Standard", "NotizHG", clInfoBk);
        ini.save();
    }
    EXPECT_EQ(readFile(path), "[Standard]\nFarbeHeute=$00C0DCC0\nNotizHG=clInfoBk\n");
    IniFile ini(path);
    EXPECT_EQ(ReadColor(ini, "Standard", "FarbeHeute", clBlack), 0xC0DCC0);
    EXPECT_EQ(ReadColor(ini, "Standard", "NotizHG", clBlack), clInfoBk);
}

// ColorFromText tries four steps in turn, and any text that no step accepts returns def. Its name
// table differs from ColorIdentifiers: it takes names with or without "cl" and knows clLtGray,
// DKGRAY and BLUE2. System colours and clNone fall through to the default.
TEST(ColorFromText, FourStepsAndTheEntryNameTable) {
    // def is a value no case produces on its own, so a fall-through is visible. A negative number
    // such as -5 wraps to 0xFFFFFFFB, while 99999999999, too large for 32 bits, falls through.
    const TColor def = 0x123456;
    const struct {
        const char* text;
        uint32_t expected;
    } cases[] = {
        // step 1: sign and digits
        {"42", 42},
        {"+7", 7},
        {"-5", 0xFFFFFFFB},
        {"0", 0},
        {"99999999999", 0x123456},
        // step 2: "$" and hexadecimal, any case
        {"$ff", 0xFF},
        {"$00A56E3A", 0xA56E3A},
        {"$80000018", 0x80000018},
        {"$zz", 0x123456},
        {"$", 0x123456},
        {"$123456789", 0x123456},
        // step 3: names with or without "cl"
        {"red", 0x0000FF},
        {"clRed", 0x0000FF},
        {"CLRED", 0x0000FF},
        {"green", 0x008000},
        {"blue", 0xFF0000},
        {"clSilver", 0xC0C0C0},
        {"black", 0x000000},
        {"clWhite", 0xFFFFFF},
        {"aqua", 0xFFFF00},
        {"clYellow", 0x00FFFF},
        {"maroon", 0x000080},
        {"olive", 0x008080},
        {"navy", 0x800000},
        {"purple", 0x800080},
        {"teal", 0x808000},
        {"clGray", 0x808080},
        {"clLtGray", 0xC0C0C0},
        {"DKGRAY", 0x808080},
        {"clFuchsia", 0xFF00FF},
        {"clLime", 0x00FF00},
        {"BLUE2", 0xA56E3A},
        {"clBlue2", 0xA56E3A},
        // step 4: everything else
        {"", 0x123456},
        {"cl", 0x123456},
        {"clMoneyGreen", 0x123456},
        {"clBtnFace", 0x123456},
        {"clInfoBk", 0x123456},
        {"clNone", 0x123456},
        {"12abc", 0x123456},
        {"+", 0x123456},
        {"-", 0x123456},
        {"CLCLRED", 0x123456},
        {"\x01\xff", 0x123456},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ColorFromText(c.text, def), static_cast<TColor>(c.expected));
    }
}

// Values with the top bit set are looked up by their low byte in a fixed Windows scheme; clInfoBk
// gives 0xE1FFFF. Plain colours pass through unchanged, and clNone becomes white. An index past
// the scheme, such as 0x40 or the 0xFF of 0xFFFFFFFF, gives 0.
TEST(ResolveColor, SystemColoursTakeTheWindowsSchemeOthersTheirLowBytes) {
    EXPECT_EQ(ResolveColor(clInfoBk), 0xE1FFFFu);
    EXPECT_EQ(RedOf(ResolveColor(clInfoBk)), 255);
    EXPECT_EQ(GreenOf(ResolveColor(clInfoBk)), 255);
    EXPECT_EQ(BlueOf(ResolveColor(clInfoBk)), 225);
    EXPECT_EQ(ResolveColor(clBtnFace), 0xF0F0F0u);
    EXPECT_EQ(ResolveColor(clWindow), 0xFFFFFFu);
    EXPECT_EQ(ResolveColor(clWindowText), 0x000000u);
    EXPECT_EQ(ResolveColor(clInfoText), 0x000000u);
    EXPECT_EQ(ResolveColor(clRed), 0x0000FFu);
    EXPECT_EQ(RedOf(ResolveColor(clRed)), 255);
    EXPECT_EQ(BlueOf(ResolveColor(clBlue)), 255);
    EXPECT_EQ(ResolveColor(0xC0DCC0), 0xC0DCC0u);
    EXPECT_EQ(ResolveColor(clNone), 0xFFFFFFu);
    EXPECT_EQ(ResolveColor(static_cast<TColor>(0x80000040)), 0u);
    EXPECT_EQ(ResolveColor(static_cast<TColor>(0xFFFFFFFF)), 0u);
    // Only the low byte selects the screen element.
    EXPECT_EQ(ResolveColor(static_cast<TColor>(0x80000118)), 0xE1FFFFu);
    // RGBColor packs red into the low byte and blue into the third, the same order as the named
    // colours.
    EXPECT_EQ(RGBColor(255, 255, 225), 0xE1FFFF);
    EXPECT_EQ(RGBColor(0x3A, 0x6E, 0xA5), 0xA56E3A);
}

}  // namespace
}  // namespace zim
