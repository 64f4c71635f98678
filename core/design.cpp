/*
 * Describes every design setting of the wallpaper in one table, kKeys. Each row gives the key as
 * stored, its type, the painter's member it fills, the painter and editor defaults, whether it is
 * set per image, its clamp range and whether it depends on MitTerminDesign. ResetDesign writes the
 * painter defaults into a TDesignValues. ReadDesign then overlays the "Standard" section, so it
 * needs starting values first, and ClampDesign and ClampDesignNumber keep numbers in range. The
 * default lookups resolve a TDesignDefault against a TDesignEnv and throw std::invalid_argument
 * for unknown keys or keys of the wrong type.
 */
#include "core/design.h"

#include <algorithm>
#include <array>
#include <climits>
#include <stdexcept>

#include "core/fields.h"
#include "platform/ini_file.h"

namespace zim {

namespace {

using S = TDesignDefault::Source;
using T = TDesignType;
using V = TDesignValues;
namespace k = design_key;

constexpr TDesignField None{};

constexpr TDesignDefault Fixed(std::string_view text) {
    return {S::Fixed, text, 0};
}
// Resolved only by DefaultText as the screen size of the TDesignEnv plus the offset; a screen 1920
// wide gives "1320" for Width(-600).
constexpr TDesignDefault Width(int offset = 0) {
    return {S::ScreenWidth, {}, offset};
}
constexpr TDesignDefault Height(int offset = 0) {
    return {S::ScreenHeight, {}, offset};
}
constexpr TDesignDefault OutputFolder() {
    return {S::OutputFolder, {}, 0};
}
// As editor default, makes EditorDefaultText return no value and makes the editor default lookups
// throw.
constexpr TDesignDefault NotShown() {
    return {S::NotShown, {}, 0};
}

// See design.h for why the ranges are what they are.
constexpr int kMaxWallpaperSide = 1 << 28;
constexpr int kMaxPosition = 1000000;
constexpr int kMaxCellSize = 100000;
constexpr int kMaxFontSize = 1000;

// key, how it is stored, the painter's field, painter default, editor default, per image,
// minimum, maximum (and whether it is read only with MitTerminDesign)
constexpr std::array<TDesignKey, 41> kKeys{{
    {k::Modus, T::Integer, None, Fixed("1"), Fixed("0"), false, INT_MIN, INT_MAX},
    {k::AusgabeAls, T::Integer, None, Fixed("0"), Fixed("0"), false, INT_MIN, INT_MAX},
    {k::Bundesland, T::Text, None, Fixed("SN"), Fixed(""), false, 0, 0},
    {k::GrafikD, T::Text, None, Fixed(""), Fixed(kPromptGrafikD), false, 0, 0},
    {k::GrafikV, T::Text, None, Fixed(""), Fixed(kPromptGrafikV), false, 0, 0},
    {k::Ausgabeverzeichnis, T::Text, None, OutputFolder(), OutputFolder(), false, 0, 0},
    // Sizes that are not positive are kept, so that the producer refuses them with a message.
    {k::Breite, T::Integer, &V::Breite, Width(), Width(), false, -kMaxWallpaperSide, kMaxWallpaperSide},
    {k::Hoehe, T::Integer, &V::Hoehe, Height(), Height(), false, -kMaxWallpaperSide, kMaxWallpaperSide},
    {k::XOffset, T::Integer, &V::XOffset, Fixed("114"), Width(-600), true, -kMaxPosition, kMaxPosition},
    {k::YOffset, T::Integer, &V::YOffset, Fixed("324"), Height(-400), true, -kMaxPosition, kMaxPosition},
    {k::GrafikX, T::Integer, &V::GrafikX, Fixed("0"), Fixed("0"), true, -kMaxPosition, kMaxPosition},
    {k::GrafikY, T::Integer, &V::GrafikY, Fixed("0"), Fixed("0"), true, -kMaxPosition, kMaxPosition},
    {k::NotizX, T::Integer, &V::NotizX, Fixed("100"), Fixed("0"), true, -kMaxPosition, kMaxPosition},
    {k::NotizY, T::Integer, &V::NotizY, Fixed("100"), Fixed("0"), true, -kMaxPosition, kMaxPosition},
    {k::TagBreite, T::Integer, &V::TagBreite, Fixed("80"), Fixed("80"), true, 0, kMaxCellSize},
    {k::TagHoehe, T::Integer, &V::TagHoehe, Fixed("60"), Fixed("60"), true, 0, kMaxCellSize},
    {k::TagRand, T::Integer, &V::TagRand, Fixed("2"), Fixed("2"), true, -kMaxCellSize, kMaxCellSize},
    {k::TerminAusrichtung, T::Integer, &V::TerminAusrichtung, Fixed("1"), Fixed("1"), true, INT_MIN, INT_MAX},
    {k::FarbeSA, T::Color, &V::FarbeSA, Fixed("clSilver"), Fixed("clSilver"), true, 0, 0},
    {k::FarbeSO, T::Color, &V::FarbeSO, Fixed("clSilver"), Fixed("clSilver"), true, 0, 0},
    {k::FarbeFT, T::Color, &V::FarbeFT, Fixed("clRed"), Fixed("clRed"), true, 0, 0},
    {k::FarbeNormal, T::Color, &V::FarbeNormal, Fixed("clBlack"), Fixed("clTeal"), true, 0, 0},
    {k::FarbeHG, T::Color, &V::FarbeHG, Fixed("clBlack"), Fixed("clTeal"), true, 0, 0},
    {k::FarbeHeute, T::Color, &V::FarbeHeute, Fixed("$00C0DCC0"), Fixed("$00C0DCC0"), true, 0, 0},
    {k::FarbeTransparent, T::Color, &V::FarbeTransparent, Fixed("clWhite"), Fixed("clWhite"), true, 0, 0},
    {k::FarbeGitter, T::Color, &V::FarbeGitter, Fixed("clBlack"), Fixed("clBlack"), true, 0, 0},
    {k::FarbeSchrift, T::Color, &V::FarbeSchrift, Fixed("clBlack"), Fixed("clBlack"), true, 0, 0},
    {k::NotizHG, T::Color, &V::NotizHG, Fixed("clInfoBk"), Fixed("clInfoBk"), true, 0, 0},
    {k::CountdownFont, T::Font, &V::CountdownFont, Fixed(DefaultCountdownFont), Fixed(DefaultCountdownFont),
     true, -kMaxFontSize, kMaxFontSize},
    {k::MitTerminDesign, T::Bool, &V::MitTerminDesign, Fixed("0"), NotShown(), true, 0, 0},
    {k::FarbeTerminTVG, T::Color, &V::FarbeTerminTVG, Fixed("clBlack"), NotShown(), true, 0, 0, true},
    {k::FarbeTerminGVG, T::Color, &V::FarbeTerminGVG, Fixed("clBlack"), NotShown(), true, 0, 0, true},
    {k::FarbeTerminZVG, T::Color, &V::FarbeTerminZVG, Fixed("clBlack"), NotShown(), true, 0, 0, true},
    {k::FarbeTerminYVG, T::Color, &V::FarbeTerminYVG, Fixed("clBlack"), NotShown(), true, 0, 0, true},
    {k::FarbeTerminMVG, T::Color, &V::FarbeTerminMVG, Fixed("clBlack"), NotShown(), true, 0, 0, true},
    {k::FarbeTerminTHG, T::Color, &V::FarbeTerminTHG, Fixed("clWhite"), NotShown(), true, 0, 0, true},
    {k::FarbeTerminGHG, T::Color, &V::FarbeTerminGHG, Fixed("clWhite"), NotShown(), true, 0, 0, true},
    {k::FarbeTerminZHG, T::Color, &V::FarbeTerminZHG, Fixed("clWhite"), NotShown(), true, 0, 0, true},
    {k::FarbeTerminYHG, T::Color, &V::FarbeTerminYHG, Fixed("clWhite"), NotShown(), true, 0, 0, true},
    {k::FarbeTerminMHG, T::Color, &V::FarbeTerminMHG, Fixed("clWhite"), NotShown(), true, 0, 0, true},
    {k::MitTagesHintergrundbild, T::Bool, &V::MitTagesHintergrundbild, Fixed("0"), NotShown(), true, 0, 0},
}};

// Not every key here has a row in kKeys. CountdownDatum and CountdownATM have none, so
// FindDesignKey returns nullptr for them and the default lookups throw.
constexpr std::array<std::string_view, 31> kOptionsPageOrder{{
    k::Modus,
    k::FarbeSA,
    k::FarbeSO,
    k::FarbeFT,
    k::FarbeNormal,
    k::FarbeHG,
    k::FarbeHeute,
    k::FarbeGitter,
    k::FarbeSchrift,
    k::FarbeTransparent,
    k::Breite,
    k::Hoehe,
    k::XOffset,
    k::YOffset,
    k::CountdownFont,
    k::CountdownDatum,
    k::CountdownATM,
    k::GrafikX,
    k::GrafikY,
    k::GrafikD,
    k::GrafikV,
    k::Bundesland,
    k::AusgabeAls,
    k::NotizX,
    k::NotizY,
    k::NotizHG,
    k::TagBreite,
    k::TagHoehe,
    k::TagRand,
    k::TerminAusrichtung,
    k::Ausgabeverzeichnis,
}};

// The 33 keys whose row in kKeys is marked per image, each listed once, with the foreground and
// background colour of each entry kind side by side.
constexpr std::array<std::string_view, 33> kPerImageOrder{{
    k::FarbeSA,         k::FarbeSO,        k::FarbeFT,
    k::FarbeNormal,     k::FarbeHG,        k::FarbeHeute,
    k::FarbeGitter,     k::FarbeSchrift,   k::FarbeTransparent,
    k::XOffset,         k::YOffset,        k::CountdownFont,
    k::GrafikX,         k::GrafikY,        k::NotizX,
    k::NotizY,          k::NotizHG,        k::TagBreite,
    k::TagHoehe,        k::TagRand,        k::TerminAusrichtung,
    k::MitTerminDesign, k::FarbeTerminTVG, k::FarbeTerminTHG,
    k::FarbeTerminGVG,  k::FarbeTerminGHG, k::FarbeTerminZVG,
    k::FarbeTerminZHG,  k::FarbeTerminYVG, k::FarbeTerminYHG,
    k::FarbeTerminMVG,  k::FarbeTerminMHG, k::MitTagesHintergrundbild,
}};

// Throws std::invalid_argument for a key missing from kKeys and for one whose type is none of
// `types`; the typed default lookups go through here.
const TDesignKey& KeyOfType(std::string_view key, std::initializer_list<TDesignType> types) {
    const TDesignKey* k = FindDesignKey(key);
    if (!k)
        throw std::invalid_argument("unknown design key " + std::string(key));
    for (TDesignType t : types) {
        if (k->type == t)
            return *k;
    }
    throw std::invalid_argument("design key " + std::string(key) + " has another type");
}

int DefaultInt(const TDesignDefault& def, std::string_view key, const TDesignEnv& env) {
    if (def.source == S::NotShown)
        throw std::invalid_argument("the editor does not show " + std::string(key));
    return StrToInt(DefaultText(def, env));
}

// Resolved with an empty TDesignEnv, which is enough because every colour row in kKeys has a fixed
// default text or NotShown.
TColor DefaultColor(const TDesignDefault& def, std::string_view key) {
    if (def.source == S::NotShown)
        throw std::invalid_argument("the editor does not show " + std::string(key));
    return StringToColor(DefaultText(def, {}));
}

}  // namespace

std::span<const TDesignKey> DesignKeys() {
    return kKeys;
}

// Linear search through the 41 rows with SameTextAscii. The pointer returned points into the
// constant table and stays valid for the whole run.
const TDesignKey* FindDesignKey(std::string_view key) {
    for (const auto& k : kKeys) {
        if (SameTextAscii(k.key, key))
            return &k;
    }
    return nullptr;
}

std::span<const std::string_view> OptionsPageKeys() {
    return kOptionsPageOrder;
}

std::span<const std::string_view> PerImageKeys() {
    return kPerImageOrder;
}

// Each painter field gets its painter default: colours through StringToColor, other numbers
// through StrToInt, flags true only for the exact text "1", and texts as they are. Width and
// height defaults depend on `env`.
void ResetDesign(TDesignValues& design, const TDesignEnv& env) {
    for (const TDesignKey& key : kKeys) {
        const std::string text = DefaultText(key.painterDefault, env);
        if (const auto* number = std::get_if<int V::*>(&key.field))
            design.*(*number) = key.type == T::Color ? StringToColor(text) : StrToInt(text);
        else if (const auto* flag = std::get_if<bool V::*>(&key.field))
            design.*(*flag) = text == "1";
        else if (const auto* string = std::get_if<std::string V::*>(&key.field))
            design.*(*string) = text;
    }
}

// Each value read falls back to what the field already holds, so a key missing from the file keeps
// what ResetDesign or an earlier read put there; flags instead fall back to their painter default.
// The dependent Termin colours are read only when MitTerminDesign came out true; otherwise their
// fields keep their earlier values.
void ReadDesign(const IniFile& ini, TDesignValues& design) {
    constexpr std::string_view kStandard = "Standard";
    bool terminDesign = false;
    for (const TDesignKey& key : kKeys) {
        // The table holds MitTerminDesign before the colours that depend on it.
        if (key.onlyWithTerminDesign && !terminDesign)
            continue;
        if (const auto* number = std::get_if<int V::*>(&key.field)) {
            int& field = design.*(*number);
            // Numbers other than colours are clamped to the row's range by ReadDesignInteger; a
            // stored TagBreite of 200000 reads as 100000.
            field = key.type == T::Color ? ReadColor(ini, kStandard, key.key, field)
                                         : ReadDesignInteger(ini, kStandard, key.key, field);
        } else if (const auto* flag = std::get_if<bool V::*>(&key.field)) {
            design.*(*flag) = ini.readBool(kStandard, key.key, DefaultText(key.painterDefault, {}) == "1");
            // Remembers the flag for the rows after it that are marked onlyWithTerminDesign.
            if (key.key == k::MitTerminDesign)
                terminDesign = design.*(*flag);
        } else if (const auto* string = std::get_if<std::string V::*>(&key.field)) {
            std::string& field = design.*(*string);
            field = ini.readString(kStandard, key.key, field);
        }
    }
}

// Only rows whose painter field is an int member qualify, colours included. An unknown key, or one
// with a flag or text field, throws std::invalid_argument.
int TDesignValues::*DesignNumberField(std::string_view key) {
    const TDesignKey* k = FindDesignKey(key);
    const auto* field = k ? std::get_if<int V::*>(&k->field) : nullptr;
    if (!field)
        throw std::invalid_argument("no painter field of a number for " + std::string(key));
    return *field;
}

// Only rows of type Integer are clamped; colour fields, though numbers, are left alone. Example:
// TagBreite -5 becomes 0 and TagRand -200000 becomes -100000. Rows ranging over INT_MIN..INT_MAX,
// such as TerminAusrichtung, never change.
void ClampDesign(TDesignValues& design) {
    for (const TDesignKey& key : kKeys) {
        if (const auto* number = std::get_if<int V::*>(&key.field); number && key.type == T::Integer)
            design.*(*number) = std::clamp(design.*(*number), key.minimum, key.maximum);
    }
}

int ClampDesignNumber(std::string_view key, int value) {
    const TDesignKey* k = FindDesignKey(key);
    // Keys not in kKeys and types other than Integer and Font come back unchanged, so the 0..0
    // range of colour, text and flag rows is never applied.
    if (!k || (k->type != T::Integer && k->type != T::Font))
        return value;
    return std::clamp(value, k->minimum, k->maximum);
}

int ReadDesignInteger(const IniFile& ini, std::string_view section, std::string_view key, int fallback) {
    // The fallback is clamped as well as the stored value.
    return ClampDesignNumber(key, ini.readInteger(section, key, fallback));
}

// The same bound as the range of the CountdownFont row.
int ClampFontSize(int points) {
    return std::clamp(points, -kMaxFontSize, kMaxFontSize);
}

// Appends the folder name directly, so `documentsFolder` must end with a separator: "/docs/" gives
// "/docs/.zimWandblatt/".
std::string DefaultOutputFolder(const std::string& documentsFolder) {
    return documentsFolder + ".zimWandblatt/";
}

std::string DefaultText(const TDesignDefault& def, const TDesignEnv& env) {
    switch (def.source) {
        case S::Fixed:
            return std::string(def.text);
        case S::ScreenWidth:
            return std::to_string(env.screenWidth + def.offset);
        case S::ScreenHeight:
            return std::to_string(env.screenHeight + def.offset);
        case S::OutputFolder:
            return DefaultOutputFolder(env.documentsFolder);
        // NotShown, like any source not listed, resolves to an empty text.
        case S::NotShown:
            break;
    }
    return {};
}

std::string PainterDefaultText(std::string_view key, const TDesignEnv& env) {
    const TDesignKey* k = FindDesignKey(key);
    if (!k)
        throw std::invalid_argument("unknown design key " + std::string(key));
    return DefaultText(k->painterDefault, env);
}

std::optional<std::string> EditorDefaultText(std::string_view key, const TDesignEnv& env) {
    const TDesignKey* k = FindDesignKey(key);
    if (!k)
        throw std::invalid_argument("unknown design key " + std::string(key));
    // No value rather than an empty text, so a key the editor does not show differs from one whose
    // default is empty, such as Bundesland.
    if (k->editorDefault.source == S::NotShown)
        return std::nullopt;
    return DefaultText(k->editorDefault, env);
}

int PainterDefaultInt(std::string_view key, const TDesignEnv& env) {
    // Bool keys are accepted too, and their default text "0" gives 0. Width and height defaults
    // need the screen size in `env`.
    const auto& k = KeyOfType(key, {T::Integer, T::Bool});
    return DefaultInt(k.painterDefault, key, env);
}

TColor PainterDefaultColor(std::string_view key) {
    return DefaultColor(KeyOfType(key, {T::Color}).painterDefault, key);
}

int EditorDefaultInt(std::string_view key, const TDesignEnv& env) {
    const auto& k = KeyOfType(key, {T::Integer, T::Bool});
    // Throws for keys whose editor default is NotShown, such as MitTerminDesign, since DefaultInt
    // refuses them.
    return DefaultInt(k.editorDefault, key, env);
}

TColor EditorDefaultColor(std::string_view key) {
    return DefaultColor(KeyOfType(key, {T::Color}).editorDefault, key);
}

}  // namespace zim
