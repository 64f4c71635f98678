#pragma once
// Colours: a 32-bit value, either RGB with red in the low byte or a system colour
// (0x80000000 plus the index of a screen element), and their text encodings.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zim {

class IniFile;

using TColor = int32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clNone = 0x1FFFFFFF;

inline constexpr TColor kSystemColorBase = static_cast<TColor>(0x80000000u);
inline constexpr TColor clScrollBar = kSystemColorBase + 0;
inline constexpr TColor clBackground = kSystemColorBase + 1;
inline constexpr TColor clActiveCaption = kSystemColorBase + 2;
inline constexpr TColor clInactiveCaption = kSystemColorBase + 3;
inline constexpr TColor clMenu = kSystemColorBase + 4;
inline constexpr TColor clWindow = kSystemColorBase + 5;
inline constexpr TColor clWindowFrame = kSystemColorBase + 6;
inline constexpr TColor clMenuText = kSystemColorBase + 7;
inline constexpr TColor clWindowText = kSystemColorBase + 8;
inline constexpr TColor clCaptionText = kSystemColorBase + 9;
inline constexpr TColor clActiveBorder = kSystemColorBase + 10;
inline constexpr TColor clInactiveBorder = kSystemColorBase + 11;
inline constexpr TColor clAppWorkSpace = kSystemColorBase + 12;
inline constexpr TColor clHighlight = kSystemColorBase + 13;
inline constexpr TColor clHighlightText = kSystemColorBase + 14;
inline constexpr TColor clBtnFace = kSystemColorBase + 15;
inline constexpr TColor clBtnShadow = kSystemColorBase + 16;
inline constexpr TColor clGrayText = kSystemColorBase + 17;
inline constexpr TColor clBtnText = kSystemColorBase + 18;
inline constexpr TColor clInactiveCaptionText = kSystemColorBase + 19;
inline constexpr TColor clBtnHighlight = kSystemColorBase + 20;
inline constexpr TColor cl3DDkShadow = kSystemColorBase + 21;
inline constexpr TColor cl3DLight = kSystemColorBase + 22;
inline constexpr TColor clInfoText = kSystemColorBase + 23;
inline constexpr TColor clInfoBk = kSystemColorBase + 24;

struct TColorIdent {
    TColor value;
    std::string_view name;
};

// The 17 colour constants followed by the 25 system colours in index order.
std::span<const TColorIdent> ColorIdentifiers();

inline constexpr bool IsSystemColor(TColor c) {
    return c < 0;
}

// The identifier of the colour, else "$" and eight upper-case hexadecimal digits.
std::string ColorToString(TColor color);
// An identifier (any case), a decimal integer with optional sign, or "$" and hexadecimal digits.
bool TryStringToColor(std::string_view text, TColor& out);
// Like TryStringToColor; anything else throws ConvertError.
TColor StringToColor(std::string_view text);
TColor StringToColorDef(std::string_view text, TColor def);

// Reads a colour key; missing, empty or unreadable values give the default.
TColor ReadColor(const IniFile& ini, std::string_view section, std::string_view key, TColor def);
void WriteColor(IniFile& ini, std::string_view section, std::string_view key, TColor color);

// The lenient reading of the colour field of entries: a decimal number, "$" and hexadecimal
// digits, or a colour name with or without "cl" in any case (BLUE2 included); system colour
// names and anything else give the default.
TColor ColorFromText(std::string_view text, TColor def);

// The RGB value to paint with (red in the low byte): system colours take the standard
// Windows scheme; other values keep their low 24 bits.
uint32_t ResolveColor(TColor color);
inline constexpr int RedOf(uint32_t rgb) {
    return static_cast<int>(rgb & 0xFF);
}
inline constexpr int GreenOf(uint32_t rgb) {
    return static_cast<int>((rgb >> 8) & 0xFF);
}
inline constexpr int BlueOf(uint32_t rgb) {
    return static_cast<int>((rgb >> 16) & 0xFF);
}
inline constexpr TColor RGBColor(int r, int g, int b) {
    return static_cast<TColor>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}

}  // namespace zim
