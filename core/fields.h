#pragma once
// The ";"-separated fields of stored values (entry lines, font texts) and the integer
// reading of the conversion routines.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zim {

// Field n of a ";"-separated text. Field 0 is the text before the first ";" as it stands
// (the whole text without any ";"); a later field is the text between the n-th ";" and the
// next one or the end, with blanks removed at both ends; a field beyond the last ";" is empty.
std::string FieldOf(std::string_view text, int n);
// Fields 0 .. count-1 by the rule of FieldOf.
std::vector<std::string> SplitFields(std::string_view text, int count);
// Everything after the n-th ";" (n >= 1), unchanged; empty when the text has fewer.
std::string TextAfterField(std::string_view text, int n);
// Appends the field and its closing ";".
void AppendField(std::string& line, std::string_view field);
// Each field followed by ";".
std::string JoinFields(const std::vector<std::string>& fields);

// Removes characters up to the blank (spaces, tabs, control characters) at both ends.
std::string_view TrimField(std::string_view text);

// An integer text: decimal with an optional sign, or "$" followed by up to eight significant
// hexadecimal digits (taken as the 32 bits of the value). Nothing else, no blanks.
bool TryStrToInt(std::string_view text, int32_t& out);
// Like TryStrToInt; anything else throws ConvertError "'<text>' ist kein gültiger Integerwert".
int32_t StrToInt(std::string_view text);
int32_t StrToIntDef(std::string_view text, int32_t def);

}  // namespace zim
