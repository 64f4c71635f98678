#include "core/case_fold.h"

#include <string>
#include <vector>

#include "platform/utf8.h"

namespace zim {

namespace {

// Invalid bytes map above the Unicode range so that they never equal a real character.
constexpr char32_t kInvalidByteBase = 0x110000;

// Decodes one character at text[pos]; returns it and advances pos.
char32_t NextChar(std::string_view text, std::size_t& pos) {
    char32_t c = 0;
    const std::size_t length = DecodeUtf8(text, pos, c);
    if (length == 0)
        return kInvalidByteBase + static_cast<unsigned char>(text[pos++]);
    pos += length;
    return c;
}

std::vector<char32_t> FoldedChars(std::string_view text) {
    std::vector<char32_t> out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();)
        out.push_back(FoldCase(NextChar(text, pos)));
    return out;
}

}  // namespace

char32_t FoldCase(char32_t c) {
    if (c >= U'A' && c <= U'Z')
        return c + 32;
    // Latin-1 capitals À..Þ except the multiplication sign.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return c + 32;
    switch (c) {
        case 0x160:  // Š
        case 0x152:  // Œ
        case 0x17D:  // Ž
            return c + 1;
        case 0x178:  // Ÿ
            return 0xFF;
        default:
            return c;
    }
}

std::size_t MatchPrefixNoCase(std::string_view text, std::string_view prefix) {
    std::size_t t = 0;
    std::size_t p = 0;
    while (p < prefix.size()) {
        if (t >= text.size())
            return std::string_view::npos;
        if (FoldCase(NextChar(text, t)) != FoldCase(NextChar(prefix, p)))
            return std::string_view::npos;
    }
    return t;
}

bool MatchesMaskNoCase(std::string_view name, std::string_view mask) {
    if (mask == "*.*")
        mask = "*";
    const std::vector<char32_t> n = FoldedChars(name);
    const std::vector<char32_t> m = FoldedChars(mask);
    // Greedy matching with one backtrack point: the last "*" seen.
    std::size_t ni = 0, mi = 0;
    std::size_t starMask = std::string::npos, starName = 0;
    while (ni < n.size()) {
        if (mi < m.size() && (m[mi] == U'?' || (m[mi] != U'*' && m[mi] == n[ni]))) {
            ++ni;
            ++mi;
        } else if (mi < m.size() && m[mi] == U'*') {
            starMask = mi++;
            starName = ni;
        } else if (starMask != std::string::npos) {
            mi = starMask + 1;
            ni = ++starName;
        } else {
            return false;
        }
    }
    while (mi < m.size() && m[mi] == U'*')
        ++mi;
    return mi == m.size();
}

}  // namespace zim
