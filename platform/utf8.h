#pragma once
// UTF-8 by hand, and Windows-1252, the other encoding of the files we read (INI files, ICS
// files). The readers tell the two apart by whether a file is valid UTF-8, and the name
// comparison of the core treats a byte that is not valid UTF-8 on its own, so all of them need
// to know exactly where a valid sequence ends.

#include <cstddef>
#include <string>
#include <string_view>

namespace zim {

// Appends the UTF-8 sequence of a code point (at most 0x10FFFF).
void AppendUtf8(std::string& out, char32_t cp);

// Decodes one UTF-8 sequence at s[i] (i < s.size()); returns its length, or 0 when it is not
// valid: a stray or truncated sequence, an overlong form, a surrogate or a value above 0x10FFFF.
std::size_t DecodeUtf8(std::string_view s, std::size_t i, char32_t& cp);

// Windows-1252 <-> UTF-8. Characters that Windows-1252 cannot hold become "?"; the five bytes
// it leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) read as the C1 control characters of the
// same number and are written back as those bytes, so every byte survives a round trip.
std::string Cp1252ToUtf8(std::string_view s);
std::string Utf8ToCp1252(std::string_view s);
bool IsValidUtf8(std::string_view s);

}  // namespace zim
