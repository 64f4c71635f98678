#pragma once
// Comparing names without case the way a Western European Windows locale does: ASCII and
// the letters of Windows-1252 (Ä/ä, É/é, Š/š, Ÿ/ÿ …) fold, everything else compares as it
// stands. Text is UTF-8; bytes that are not valid UTF-8 compare only with themselves.

#include <cstddef>
#include <string_view>

namespace zim {

// Lower-case partner of an upper-case letter, else the character itself.
char32_t FoldCase(char32_t c);

// Number of bytes at the start of text that match prefix without case; npos when text does
// not begin with prefix.
std::size_t MatchPrefixNoCase(std::string_view text, std::string_view prefix);

// File-name mask with "*" (any run of characters) and "?" (one character), without case.
// "*.*" matches every name, also one without a point, as the Windows file search does.
bool MatchesMaskNoCase(std::string_view name, std::string_view mask);

}  // namespace zim
