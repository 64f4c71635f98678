/*
 * Converts TColor values to and from text and to RGB. Named constants round-trip through their cl
 * names, other values through "$" and eight hex digits. ColorFromText reads a looser set of entry
 * names, and the INI helpers write with ColorToString and read with a fallback default.
 * ResolveColor maps colours that IsSystemColor marks onto a fixed scheme and keeps the low 24 bits
 * of the rest.
 */
#include "core/colors.h"

#include <array>
#include <cstdio>

#include "core/fields.h"
#include "platform/ini_file.h"
#include "platform/messages.h"

namespace zim {

namespace {

// ColorToString returns the first entry whose value matches, in this order; TryStringToColor
// matches these names without ASCII case.
constexpr std::array<TColorIdent, 42> kIdentifiers{{
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clNone, "clNone"},
    {clScrollBar, "clScrollBar"},
    {clBackground, "clBackground"},
    {clActiveCaption, "clActiveCaption"},
    {clInactiveCaption, "clInactiveCaption"},
    {clMenu, "clMenu"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clMenuText, "clMenuText"},
    {clWindowText, "clWindowText"},
    {clCaptionText, "clCaptionText"},
    {clActiveBorder, "clActiveBorder"},
    {clInactiveBorder, "clInactiveBorder"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clBtnFace, "clBtnFace"},
    {clBtnShadow, "clBtnShadow"},
    {clGrayText, "clGrayText"},
    {clBtnText, "clBtnText"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clBtnHighlight, "clBtnHighlight"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clInfoText, "clInfoText"},
    {clInfoBk, "clInfoBk"},
}};

// The names that ColorFromText knows, upper case and without "CL".
struct TNamedRgb {
    std::string_view name;
    TColor value;
};
// Values are in TColor's byte order with red in the low byte, so "RED" is 0x0000FF; LTGRAY and
// DKGRAY repeat the values of SILVER and GRAY.
constexpr std::array<TNamedRgb, 19> kEntryColorNames{{
    {"RED", 0x0000FF},     {"GREEN", 0x008000}, {"BLUE", 0xFF0000},   {"SILVER", 0xC0C0C0},
    {"BLACK", 0x000000},   {"WHITE", 0xFFFFFF}, {"AQUA", 0xFFFF00},   {"YELLOW", 0x00FFFF},
    {"MAROON", 0x000080},  {"OLIVE", 0x008080}, {"NAVY", 0x800000},   {"PURPLE", 0x800080},
    {"TEAL", 0x808000},    {"GRAY", 0x808080},  {"LTGRAY", 0xC0C0C0}, {"DKGRAY", 0x808080},
    {"FUCHSIA", 0xFF00FF}, {"LIME", 0x00FF00},  {"BLUE2", 0xA56E3A},
}};

// The Windows 7 standard scheme (GetSysColor with the default theme), indexes 0..24.
constexpr std::array<uint32_t, 25> kSystemRgb{{
    0xC8C8C8,  // scroll bar
    0x000000,  // desktop background
    0xD1B499,  // active caption (153,180,209)
    0xDBCDBF,  // inactive caption (191,205,219)
    0xF0F0F0,  // menu
    0xFFFFFF,  // window
    0x646464,  // window frame
    0x000000,  // menu text
    0x000000,  // window text
    0x000000,  // caption text
    0xB4B4B4,  // active border
    0xFCF7F4,  // inactive border (244,247,252)
    0xABABAB,  // application workspace
    0xFF9933,  // highlight (51,153,255)
    0xFFFFFF,  // highlight text
    0xF0F0F0,  // button face
    0xA0A0A0,  // button shadow
    0x6D6D6D,  // grey text
    0x000000,  // button text
    0x000000,  // inactive caption text
    0xFFFFFF,  // button highlight
    0x696969,  // 3D dark shadow
    0xE3E3E3,  // 3D light
    0x000000,  // tooltip text
    0xE1FFFF,  // tooltip background (255,255,225)
}};

// True only for a non-empty run of ASCII digits: "" and "12a" both give false.
bool AllDigits(std::string_view s) {
    if (s.empty())
        return false;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

std::string AsciiUpper(std::string_view s) {
    std::string r(s);
    for (char& c : r) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return r;
}

}  // namespace

std::span<const TColorIdent> ColorIdentifiers() {
    return kIdentifiers;
}

std::string ColorToString(TColor color) {
    for (const auto& ident : kIdentifiers) {
        if (ident.value == color)
            return std::string(ident.name);
    }
    char buf[16];
    // Unnamed colours become "$" plus eight upper-case hex digits, e.g. 0x123456 gives
    // "$00123456"; the unsigned cast prints negative values in two's complement.
    std::snprintf(buf, sizeof buf, "$%08X", static_cast<unsigned>(static_cast<uint32_t>(color)));
    return buf;
}

bool TryStringToColor(std::string_view text, TColor& out) {
    for (const auto& ident : kIdentifiers) {
        if (SameTextAscii(ident.name, text)) {
            out = ident.value;
            return true;
        }
    }
    // Anything that is no identifier goes to TryStrToInt, which decides which number forms are
    // accepted.
    return TryStrToInt(text, out);
}

TColor StringToColor(std::string_view text) {
    TColor c = 0;
    if (TryStringToColor(text, c))
        return c;
    return StrToInt(text);  // throws the conversion error with the text
}

TColor StringToColorDef(std::string_view text, TColor def) {
    TColor c = 0;
    return TryStringToColor(text, c) ? c : def;
}

TColor ReadColor(const IniFile& ini, std::string_view section, std::string_view key, TColor def) {
    const std::string text = ini.readString(section, key, ColorToString(def));
    // A key stored empty, e.g. "Farbe=", gives def instead of failing the conversion.
    if (text.empty())
        return def;
    return StringToColorDef(text, def);
}

void WriteColor(IniFile& ini, std::string_view section, std::string_view key, TColor color) {
    ini.writeString(section, key, ColorToString(color));
}

TColor ColorFromText(std::string_view text, TColor def) {
    std::string_view digits = text;
    // The sign is skipped only for the digit test; StrToIntDef still receives the whole text, so
    // "-5" reads as -5.
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-'))
        digits.remove_prefix(1);
    if (AllDigits(digits))
        return StrToIntDef(text, def);

    const std::string upper = AsciiUpper(text);
    // The "$" form is passed upper-cased, so "$ff" and "$FF" read alike.
    if (!upper.empty() && upper.front() == '$')
        return StrToIntDef(upper, def);

    std::string_view name = upper;
    // "clRed", "CLRED" and "red" all match "RED"; the comparison is exact after upper-casing, so "
    // red" with a space gives def.
    if (name.starts_with("CL"))
        name.remove_prefix(2);
    for (const auto& n : kEntryColorNames) {
        if (n.name == name)
            return n.value;
    }
    return def;
}

uint32_t ResolveColor(TColor color) {
    if (IsSystemColor(color)) {
        // As GetSysColor: only the low byte selects the element; unknown elements are black.
        const uint32_t index = static_cast<uint32_t>(color) & 0xFF;
        return index < kSystemRgb.size() ? kSystemRgb[index] : 0;
    }
    // Plain colours lose their top byte, e.g. 0x02FF0000 resolves to 0xFF0000.
    return static_cast<uint32_t>(color) & 0xFFFFFF;
}

}  // namespace zim
