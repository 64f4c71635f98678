#pragma once
// The font of the countdown as a plain value and its stored text
// "face;size;style;colour" (style: 1 bold, 2 italic, 4 underline, 8 strike-out).

#include <string>
#include <string_view>

#include "core/colors.h"

namespace zim {

inline constexpr int kFontBold = 1;
inline constexpr int kFontItalic = 2;
inline constexpr int kFontUnderline = 4;
inline constexpr int kFontStrikeOut = 8;
inline constexpr int kFontStyleMask = kFontBold | kFontItalic | kFontUnderline | kFontStrikeOut;

struct TFontSpec {
    std::string name = "Arial";
    int size = 10;  // points
    int style = 0;  // sum of the kFont... flags
    TColor color = 0;

    bool operator==(const TFontSpec&) const = default;
};

// "Arial;12;3;255": face, size, style, colour in decimal (system colours are negative).
std::string FontToText(const TFontSpec& font);
// Sets the font from a font text; an empty text leaves it unchanged. A size, style or colour
// field that is not an integer throws ConvertError and leaves the font unchanged.
void TextToFont(std::string_view text, TFontSpec& font);

}  // namespace zim
