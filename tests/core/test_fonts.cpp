/*
 * Covers two helper areas and how they combine. The first is the semicolon-separated field
 * helpers: FieldOf, SplitFields, TextAfterField and JoinFields. The second is the integer parsing
 * family: TryStrToInt, StrToInt and StrToIntDef. Both meet in FontToText and TextToFont, which
 * write and read a font as "face;size;style;colour". The last tests pin down that TextToFont
 * converts every field before it stores any, so a bad field raises ConvertError and leaves the
 * font exactly as it was.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/fields.h"
#include "core/fonts.h"
#include "platform/messages.h"

namespace zim {
namespace {

// Field 0 comes back untouched, blanks included (" a "), while later fields lose surrounding
// blanks and tabs. An index past the last field, a negative index, or a field of only blanks gives
// an empty string. A trailing separator adds no non-empty field.
TEST(FieldOf, FirstFieldUnchangedLaterFieldsTrimmedMissingFieldsEmpty) {
    const struct {
        const char* text;
        int n;
        const char* field;
    } cases[] = {
        {"a;b;c", 0, "a"},
        {"a;b;c", 1, "b"},
        {"a;b;c", 2, "c"},
        {"a;b;c", 3, ""},
        {"a;b;c;", 3, ""},
        {"a;b;c;", 4, ""},
        {" a ; b ;\tc\t;", 0, " a "},
        {" a ; b ;\tc\t;", 1, "b"},
        {" a ; b ;\tc\t;", 2, "c"},
        {"ohne Trenner", 0, "ohne Trenner"},
        {"ohne Trenner", 1, ""},
        {"", 0, ""},
        {"", 2, ""},
        {";;x", 0, ""},
        {";;x", 1, ""},
        {";;x", 2, "x"},
        {"a;  ;c", 1, ""},
        {"a;b;c", -1, ""},
        {"Training;clLime;3;04.01.2010;06.01.2010-08.01.2010;", 3, "04.01.2010"},
    };
    for (const auto& c : cases) {
        // Labels every failure with the text and index, since one loop runs all rows of the table.
        SCOPED_TRACE(std::string(c.text) + " #" + std::to_string(c.n));
        EXPECT_EQ(FieldOf(c.text, c.n), c.field);
    }
}

// SplitFields is checked against FieldOf instead of fixed values. The vector always has exactly
// count entries, so "x" with count 8 gives "x" and then seven empty strings, and count 0 gives an
// empty vector.
TEST(SplitFields, AgreesWithFieldOf) {
    for (const char* text : {"a;b;c", " a ; b ;c;", "", ";", ";;;;;;", "x",
                             "07.01.2010;14;Altpapier;clYellow;3;", "  ;\t;  y  "}) {
        for (int count : {0, 1, 3, 6, 8}) {
            const auto fields = SplitFields(text, count);
            ASSERT_EQ(fields.size(), static_cast<size_t>(count));
            for (int n = 0; n < count; ++n) {
                EXPECT_EQ(fields[n], FieldOf(text, n)) << text << " #" << n;
            }
        }
    }
}

// Everything after the n-th separator comes back as written, blanks kept (" x "). With n = 3 on
// "a;b;c" there is no third separator, so the result is empty.
TEST(TextAfterField, RestOfTheTextUnchanged) {
    EXPECT_EQ(TextAfterField("Training;clLime;3;04.01.2010;06.01.2010-08.01.2010;", 3),
              "04.01.2010;06.01.2010-08.01.2010;");
    EXPECT_EQ(TextAfterField("a;b;c; x ", 3), " x ");
    EXPECT_EQ(TextAfterField("a;b;c;", 3), "");
    EXPECT_EQ(TextAfterField("a;b;c", 3), "");
    EXPECT_EQ(TextAfterField("a;b", 1), "b");
}

// Every field, the last and empty ones included, is followed by a separator. A joined list
// therefore ends in ';', and an empty list joins to an empty string.
TEST(JoinFields, EveryFieldFollowedBySeparator) {
    EXPECT_EQ(JoinFields({"24.12.2010", "Weihnachtsfeier", "clYellow"}),
              "24.12.2010;Weihnachtsfeier;clYellow;");
    EXPECT_EQ(JoinFields({"a", "", ""}), "a;;;");
    EXPECT_EQ(JoinFields({}), "");
}

// Accepts decimal with at most one sign, or '$' followed by hex digits in either case, with no
// blanks, "0x" or exponent. Hex is taken as a 32-bit pattern, so "$FFFFFFFF" is -1 and nine hex
// digits fail. Decimal outside the int32 range fails.
TEST(StrToInt, DecimalWithSignOrDollarHex) {
    const struct {
        const char* text;
        bool ok;
        int32_t value;
    } cases[] = {
        {"0", true, 0},
        {"12", true, 12},
        {"-12", true, -12},
        {"+12", true, 12},
        {"007", true, 7},
        {"$10", true, 16},
        {"$fF", true, 255},
        {"$FFFFFFFF", true, -1},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0},
        {"", false, 0},
        {"x", false, 0},
        {"1 ", false, 0},
        {" 1", false, 0},
        {"1e3", false, 0},
        {"0x10", false, 0},
        {"$", false, 0},
        {"-$1", false, 0},
        {"+", false, 0},
        {"++1", false, 0},
        {"$100000000", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The value is only compared on success, so the table does not pin down what TryStrToInt
        // leaves in v when it fails.
        int32_t v = 99;
        EXPECT_EQ(TryStrToInt(c.text, v), c.ok);
        if (c.ok) {
            EXPECT_EQ(v, c.value);
            EXPECT_EQ(StrToInt(c.text), c.value);
        } else {
            // On failure the default passed in comes back, and the throwing variant raises
            // ConvertError.
            EXPECT_EQ(StrToIntDef(c.text, 99), 99);
            EXPECT_THROW(StrToInt(c.text), ConvertError);
        }
    }
}

// Writes four fields with no trailing separator: the style as the sum of its flags and the colour
// as signed decimal. Bold|Italic gives 3 and Underline|StrikeOut gives 12, and the system colour
// clInfoBk comes out negative.
TEST(FontToText, FaceSizeStyleAndDecimalColour) {
    TFontSpec f;
    EXPECT_EQ(FontToText(f), "Arial;10;0;0");
    f.size = 12;
    f.style = kFontBold | kFontItalic;
    f.color = clRed;
    EXPECT_EQ(FontToText(f), "Arial;12;3;255");
    f.name = "Times New Roman";
    f.style = kFontUnderline | kFontStrikeOut;
    f.color = clInfoBk;
    EXPECT_EQ(FontToText(f), "Times New Roman;12;12;-2147483624");
}

// All four fields are replaced. The style is assigned, not combined with the old flags, so the
// earlier underline disappears. Reading "Arial;10;0;0;" gives back a default TFontSpec.
TEST(TextToFont, ReplacesFaceSizeStyleAndColour) {
    TFontSpec f;
    f.style = kFontBold | kFontUnderline;
    TextToFont("Arial;12;3;255;", f);
    EXPECT_EQ(f.name, "Arial");
    EXPECT_EQ(f.size, 12);
    EXPECT_EQ(f.style, kFontBold | kFontItalic);  // underline gone
    EXPECT_EQ(f.color, clRed);

    TextToFont("Arial;10;0;0;", f);
    EXPECT_EQ(f, TFontSpec{});

    // Written text reads back, also with a system colour and blanks around the numbers.
    TFontSpec g{"Times New Roman", 24, kFontStrikeOut, clInfoBk};
    TFontSpec h;
    TextToFont(FontToText(g), h);
    EXPECT_EQ(h, g);
    // Fields after the face are trimmed and read by the StrToInt rules, so blanks around numbers
    // and "$FF" are accepted.
    TextToFont("Courier New; 8 ; 2 ; $FF ", h);
    EXPECT_EQ(h, (TFontSpec{"Courier New", 8, kFontItalic, 255}));
    // Only the four flags make the style.
    TextToFont("Arial;10;31;0", h);
    // 31 has one bit above the four flags; masking leaves 15.
    EXPECT_EQ(h.style, 15);
}

// Empty text is a no-op, whereas ";;;" is a conversion error.
TEST(TextToFont, EmptyTextLeavesTheFontAsItWas) {
    TFontSpec f{"Verdana", 14, kFontBold, clBlue};
    const TFontSpec before = f;
    TextToFont("", f);
    EXPECT_EQ(f, before);
}

// A non-numeric size, style or colour, or a missing field read as empty, raises ConvertError
// quoting the offending text. The name must stay unchanged as well, so nothing may be stored
// before all numbers have converted.
TEST(TextToFont, NonIntegerFieldFailsAndLeavesTheFontUnchanged) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"Arial;x;0;0;", "'x' ist kein gültiger Integerwert"},
        {"Arial;10;fett;0;", "'fett' ist kein gültiger Integerwert"},
        {"Arial;10;0;clRed;", "'clRed' ist kein gültiger Integerwert"},
        {"Arial", "'' ist kein gültiger Integerwert"},
        {"Arial;10;0", "'' ist kein gültiger Integerwert"},
        {";;;", "'' ist kein gültiger Integerwert"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TFontSpec f{"Verdana", 14, kFontBold, clBlue};
        const TFontSpec before = f;
        try {
            TextToFont(c.text, f);
            // Reached only if TextToFont returned instead of throwing.
            ADD_FAILURE() << "no ConvertError";
        } catch (const ConvertError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_EQ(f, before);
    }
}

}  // namespace
}  // namespace zim
