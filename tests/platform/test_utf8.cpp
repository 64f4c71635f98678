/*
 * Tests AppendUtf8 and DecodeUtf8 against the UTF-8 standard, and the CP1252 conversions.
 * DecodeUtf8 takes a text and a position, writes the code point and returns the number of bytes it
 * used, or 0 for an invalid, overlong, surrogate, out-of-range or cut sequence. The CP1252 tests
 * expect every byte from 1 to 255 to survive a round trip, and characters without a byte to become
 * '?'.
 */
#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace zim {
namespace {

// The UTF-8 length of a code point: up to 0x7F one byte, up to 0x7FF two, up to 0xFFFF three,
// above that four. For example, 0x7FF needs 2 and 0x800 needs 3.
size_t ExpectedLength(char32_t cp) {
    return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
}

TEST(Utf8, EveryCodePointRoundTripsWithTheLengthOfItsRange) {
    // Covers all 1,114,112 code points except the surrogates, which UTF-8 does not encode. ASSERT
    // stops at the first failure instead of reporting thousands.
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;
        // The neighbours a and z make a write of too many bytes show in the size, and decoding
        // from position 1 checks that it stops before z.
        std::string bytes = "a";
        AppendUtf8(bytes, cp);
        bytes += 'z';
        ASSERT_EQ(bytes.size(), ExpectedLength(cp) + 2) << std::hex << static_cast<uint32_t>(cp);
        char32_t decoded = 0;
        ASSERT_EQ(DecodeUtf8(bytes, 1, decoded), ExpectedLength(cp)) << std::hex << static_cast<uint32_t>(cp);
        ASSERT_EQ(decoded, cp);
    }
}

TEST(Utf8, InvalidSequencesDecodeToNothing) {
    struct Case {
        std::string_view bytes;
        const char* why;
    };
    const Case cases[] = {
        {"\x80", "continuation byte without a lead"},
        {"\xBF", "continuation byte without a lead"},
        {"\xC0\x80", "overlong two-byte form"},
        {"\xC1\xBF", "overlong two-byte form"},
        {"\xE0\x80\x80", "overlong three-byte form"},
        {"\xE0\x9F\xBF", "overlong three-byte form"},
        {"\xF0\x80\x80\x80", "overlong four-byte form"},
        {"\xF0\x8F\xBF\xBF", "overlong four-byte form"},
        {"\xED\xA0\x80", "high surrogate"},
        {"\xED\xBF\xBF", "low surrogate"},
        {"\xF4\x90\x80\x80", "above U+10FFFF"},
        {"\xF5\x80\x80\x80", "lead byte above F4"},
        {"\xF8\x88\x80\x80\x80", "five-byte lead"},
        {"\xFF", "no lead byte"},
        {"\xC3", "sequence cut by the end"},
        {"\xE2\x82", "sequence cut by the end"},
        {"\xF0\x9F\x98", "sequence cut by the end"},
        {"\xC3\x41", "second byte no continuation"},
        {"\xE2\x82\x41", "third byte no continuation"},
        {"\xF0\x9F\x98\x41", "fourth byte no continuation"},
    };
    for (const Case& c : cases) {
        char32_t cp = 0;
        EXPECT_EQ(DecodeUtf8(c.bytes, 0, cp), 0u) << c.why;
    }
}

TEST(Utf8, DecodesAtTheGivenPositionOnly) {
    const std::string_view text = "x\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80";  // x ä € 😀
    const struct {
        size_t at;
        size_t length;
        char32_t cp;
    } expected[] = {{0, 1, U'x'}, {1, 2, 0xE4}, {3, 3, 0x20AC}, {6, 4, 0x1F600}};
    for (const auto& e : expected) {
        char32_t cp = 0;
        EXPECT_EQ(DecodeUtf8(text, e.at, cp), e.length) << e.at;
        EXPECT_EQ(cp, e.cp) << e.at;
    }
    char32_t cp = 0;
    // Position 2 is the second byte of the two-byte ä, a continuation byte, so nothing is decoded.
    EXPECT_EQ(DecodeUtf8(text, 2, cp), 0u) << "starts inside a sequence";
}

TEST(Cp1252, RoundTripsEveryByteTheUnassignedOnesIncluded) {
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    const std::string utf8 = Cp1252ToUtf8(all);
    EXPECT_TRUE(IsValidUtf8(utf8));
    EXPECT_EQ(Utf8ToCp1252(utf8), all);
    // Each character without a CP1252 byte becomes one '?', not one per UTF-8 byte: six bytes give
    // two.
    EXPECT_EQ(Utf8ToCp1252("日本"), "??");
}

TEST(Cp1252, UnassignedBytesAreTheC1ControlsOfTheirNumberAndNoOthers) {
    // The five CP1252 bytes without a character map to the C1 control of the same number, and
    // back.
    for (const unsigned char b : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) {
        const std::string byte(1, static_cast<char>(b));
        std::string control;
        AppendUtf8(control, b);
        EXPECT_EQ(Cp1252ToUtf8(byte), control) << std::hex << int(b);
        EXPECT_EQ(Utf8ToCp1252(control), byte) << std::hex << int(b);
    }
    // The other C1 controls have no byte: 0x80 is the euro sign's.
    for (const char32_t cp : {char32_t(0x80), char32_t(0x85), char32_t(0x9F)}) {
        std::string control;
        AppendUtf8(control, cp);
        EXPECT_EQ(Utf8ToCp1252(control), "?") << std::hex << static_cast<uint32_t>(cp);
    }
}

}  // namespace
}  // namespace zim
