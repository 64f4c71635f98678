/*
 * Converts text between Windows-1252 and UTF-8 and checks UTF-8. AppendUtf8 is the shared encoder,
 * and DecodeUtf8 is the strict decoder used by both Utf8ToCp1252 and IsValidUtf8. Cp1252ToUtf8
 * maps each byte to one code point through the table for 0x80..0x9F, with the remaining bytes
 * keeping their own value. Utf8ToCp1252 inverts that mapping and writes '?' for what has no byte.
 */
#include "platform/utf8.h"

namespace zim {

namespace {

// Code points of Windows-1252 bytes 0x80..0x9F; 0 marks the five unassigned bytes.
constexpr char32_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

// Picks the shortest form for the value. Example: 0xE9 gives 0xC0 | 3 = 0xC3 and then 0x80 | 0x29
// = 0xA9.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Requires i < s.size(). Returns the sequence length with cp set, or 0 for a bad lead byte, a
// truncated sequence or a bad continuation byte. It also returns 0 for an overlong form, a value
// above 0x10FFFF or a surrogate.
std::size_t DecodeUtf8(std::string_view s, std::size_t i, char32_t& cp) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    std::size_t len;
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    } else if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        cp = b0 & 0x07;
    } else {
        return 0;
    }
    if (i + len > s.size())
        return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    // Example: C0 80 decodes to 0, which is below kMin[2] = 0x80, so this overlong form is
    // rejected.
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

std::string Cp1252ToUtf8(std::string_view s) {
    std::string out;
    // The reserve is only a size guess; every byte at or above 0x80 grows into two or three bytes.
    out.reserve(s.size() + s.size() / 8);
    for (char ch : s) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80) {
            out += ch;
        } else if (b < 0xA0) {
            const char32_t cp = kCp1252High[b - 0x80];
            // The five unassigned bytes become the C1 control code points of the same value.
            AppendUtf8(out, cp ? cp : b);
        } else {
            // Bytes 0xA0..0xFF are the Latin-1 code points of the same value.
            AppendUtf8(out, b);
        }
    }
    return out;
}

std::string Utf8ToCp1252(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        char32_t cp;
        size_t len = DecodeUtf8(s, i, cp);
        if (len == 0) {
            // An undecodable byte becomes one '?' and decoding resumes at the next byte.
            out += '?';
            ++i;
            continue;
        }
        i += len;
        // Example: C3 A9 decodes to 0xE9 and is written as the single byte 0xE9.
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out += static_cast<char>(cp);
            continue;
        }
        char mapped = '?';
        for (int k = 0; k < 32; ++k) {
            // The five unassigned bytes were read as the C1 controls of their number and go
            // back as those bytes, so a file keeps them byte for byte.
            if (kCp1252High[k] == cp || (kCp1252High[k] == 0 && cp == char32_t(0x80 + k))) {
                mapped = static_cast<char>(0x80 + k);
                break;
            }
        }
        out += mapped;
    }
    return out;
}

// An empty string counts as valid; any sequence that DecodeUtf8 rejects makes the whole string
// invalid.
bool IsValidUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        char32_t cp;
        const size_t len = DecodeUtf8(s, i, cp);
        if (len == 0)
            return false;
        i += len;
    }
    return true;
}

}  // namespace zim
