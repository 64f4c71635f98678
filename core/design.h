#pragma once
// The design keys of section "Standard" (and of the per-image design files), declared once:
// how the value is stored, the painter's field it sets, the start value of the painter, the
// value the editor's options page shows for a missing key, whether the key belongs to a
// per-image design, and the range a number read for it is clamped to. Setting the defaults,
// reading a design file and clamping its numbers walk that table.
//
// The ranges keep every sum and product the painter and the canvas form from them inside an
// int, and every coordinate they hand to Qt far inside what its fixed-point raster takes
// (2^25), whatever a file holds:
//   Modus, AusgabeAls                          any (kept in a byte, modulo 256, as a Delphi
//                                              Byte keeps them)
//   Breite, Hoehe                              -2^28 .. 2^28 (the wallpaper is then checked
//                                              against the pixel limit of the picture code,
//                                              which refuses a side below 1 with a message)
//   XOffset, YOffset, GrafikX, GrafikY,
//   NotizX, NotizY                             -1,000,000 .. 1,000,000
//   TagBreite, TagHoehe                        0 .. 100,000
//   TagRand                                    -100,000 .. 100,000
//   TerminAusrichtung                          any (only compared)
//   CountdownFont (its size in points)         -1,000 .. 1,000
// so a cell edge is at most 1,000,000 + 6 × 200,000 + 100,000 from the origin.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "core/colors.h"

namespace zim {

class IniFile;

inline constexpr std::string_view DefaultCountdownFont = "Arial;10;0;0;";

// Texts the editor's picture fields hold while nothing has been chosen; written as they stand.
inline constexpr std::string_view kPromptGrafikD = "(Bitte Hintergrundbild wählen...)";
inline constexpr std::string_view kPromptGrafikV = "(Bitte Verzeichnis wählen...)";
// The state choice of the editor that writes an empty code.
inline constexpr std::string_view kBundeslandNone = "(nicht zugeordnet)";

namespace design_key {
inline constexpr std::string_view Modus = "Modus";
inline constexpr std::string_view AusgabeAls = "AusgabeAls";
inline constexpr std::string_view Bundesland = "Bundesland";
inline constexpr std::string_view GrafikD = "GrafikD";
inline constexpr std::string_view GrafikV = "GrafikV";
inline constexpr std::string_view Ausgabeverzeichnis = "Ausgabeverzeichnis";
inline constexpr std::string_view Breite = "Breite";
inline constexpr std::string_view Hoehe = "Hoehe";
inline constexpr std::string_view XOffset = "XOffset";
inline constexpr std::string_view YOffset = "YOffset";
inline constexpr std::string_view GrafikX = "GrafikX";
inline constexpr std::string_view GrafikY = "GrafikY";
inline constexpr std::string_view NotizX = "NotizX";
inline constexpr std::string_view NotizY = "NotizY";
inline constexpr std::string_view TagBreite = "TagBreite";
inline constexpr std::string_view TagHoehe = "TagHoehe";
inline constexpr std::string_view TagRand = "TagRand";
inline constexpr std::string_view TerminAusrichtung = "TerminAusrichtung";
inline constexpr std::string_view FarbeSA = "FarbeSA";
inline constexpr std::string_view FarbeSO = "FarbeSO";
inline constexpr std::string_view FarbeFT = "FarbeFT";
inline constexpr std::string_view FarbeNormal = "FarbeNormal";
inline constexpr std::string_view FarbeHG = "FarbeHG";
inline constexpr std::string_view FarbeHeute = "FarbeHeute";
inline constexpr std::string_view FarbeTransparent = "FarbeTransparent";
inline constexpr std::string_view FarbeGitter = "FarbeGitter";
inline constexpr std::string_view FarbeSchrift = "FarbeSchrift";
inline constexpr std::string_view NotizHG = "NotizHG";
inline constexpr std::string_view CountdownFont = "CountdownFont";
inline constexpr std::string_view MitTerminDesign = "MitTerminDesign";
inline constexpr std::string_view FarbeTerminTVG = "FarbeTerminTVG";
inline constexpr std::string_view FarbeTerminGVG = "FarbeTerminGVG";
inline constexpr std::string_view FarbeTerminZVG = "FarbeTerminZVG";
inline constexpr std::string_view FarbeTerminYVG = "FarbeTerminYVG";
inline constexpr std::string_view FarbeTerminMVG = "FarbeTerminMVG";
inline constexpr std::string_view FarbeTerminTHG = "FarbeTerminTHG";
inline constexpr std::string_view FarbeTerminGHG = "FarbeTerminGHG";
inline constexpr std::string_view FarbeTerminZHG = "FarbeTerminZHG";
inline constexpr std::string_view FarbeTerminYHG = "FarbeTerminYHG";
inline constexpr std::string_view FarbeTerminMHG = "FarbeTerminMHG";
inline constexpr std::string_view MitTagesHintergrundbild = "MitTagesHintergrundbild";
// Not design keys, but written by the options page among them (see core/entries.h).
inline constexpr std::string_view CountdownDatum = "CountdownDatum";
inline constexpr std::string_view CountdownATM = "CountdownATM";
}  // namespace design_key

// How a key's value is stored: integer decimal, boolean "1"/"0", colour by ColorToString,
// font by FontToText, text unchanged.
enum class TDesignType { Integer, Bool, Color, Font, Text };

// What a default depends on besides the table.
struct TDesignEnv {
    int screenWidth = 0;
    int screenHeight = 0;
    std::string documentsFolder;  // with a trailing "/", or empty
};

struct TDesignDefault {
    enum class Source {
        Fixed,         // text
        ScreenWidth,   // screen width + offset
        ScreenHeight,  // screen height + offset
        OutputFolder,  // documents folder followed by ".zimWandblatt/"
        NotShown,      // the editor has no control for the key
    };
    Source source = Source::Fixed;
    std::string_view text;  // the value in its stored encoding
    int offset = 0;
};

// The design values of the painter (TzimWandblattPainter derives from this): one field for each
// key of the table that the painter's design reader sets. The values come from the table
// (ResetDesign), never from initialisers here.
struct TDesignValues {
    int Breite = 0;
    int Hoehe = 0;
    int XOffset = 0;
    int YOffset = 0;
    int GrafikX = 0;
    int GrafikY = 0;
    int NotizX = 0;
    int NotizY = 0;
    int TagBreite = 0;
    int TagHoehe = 0;
    int TagRand = 0;
    int TerminAusrichtung = 0;
    TColor FarbeSA = 0;
    TColor FarbeSO = 0;
    TColor FarbeFT = 0;
    TColor FarbeNormal = 0;
    TColor FarbeHG = 0;
    TColor FarbeHeute = 0;
    TColor FarbeTransparent = 0;
    TColor FarbeGitter = 0;
    TColor FarbeSchrift = 0;
    TColor NotizHG = 0;
    std::string CountdownFont;
    bool MitTerminDesign = false;
    TColor FarbeTerminTVG = 0, FarbeTerminTHG = 0;
    TColor FarbeTerminGVG = 0, FarbeTerminGHG = 0;
    TColor FarbeTerminZVG = 0, FarbeTerminZHG = 0;
    TColor FarbeTerminYVG = 0, FarbeTerminYHG = 0;
    TColor FarbeTerminMVG = 0, FarbeTerminMHG = 0;
    bool MitTagesHintergrundbild = false;
};

// The painter's field of a key: integers and colours (both int), booleans, fonts and texts;
// none for the keys the painter's user reads (mode, output, pictures, federal state).
using TDesignField =
    std::variant<std::monostate, int TDesignValues::*, bool TDesignValues::*, std::string TDesignValues::*>;

struct TDesignKey {
    std::string_view key;
    TDesignType type;
    TDesignField field;
    // Before any file is read. AusgabeAls and Bundesland: the value for a missing key; a new
    // producer itself starts with 1 and Baden-Württemberg, which stay without a data file.
    TDesignDefault painterDefault;
    TDesignDefault editorDefault;
    bool perImage;
    // Integer keys: the value itself; font keys: the size. Unused for the other types.
    int minimum;
    int maximum;
    // Read only when the same file turns MitTerminDesign on (the colours of the entry kinds).
    bool onlyWithTerminDesign = false;
};

// Every design key, in the order of the key table.
std::span<const TDesignKey> DesignKeys();
// Case-insensitive; nullptr for an unknown key.
const TDesignKey* FindDesignKey(std::string_view key);

// The keys of the editor's options page in the order it writes them (countdown keys included).
std::span<const std::string_view> OptionsPageKeys();
// The keys of a per-image design file in the order in which it is written.
std::span<const std::string_view> PerImageKeys();

// The default as stored text; nullopt when the editor does not show the key.
std::string DefaultText(const TDesignDefault& def, const TDesignEnv& env);
std::string PainterDefaultText(std::string_view key, const TDesignEnv& env);
std::optional<std::string> EditorDefaultText(std::string_view key, const TDesignEnv& env);

// Typed defaults; the key must exist and have the type (std::invalid_argument otherwise).
int PainterDefaultInt(std::string_view key, const TDesignEnv& env = {});
TColor PainterDefaultColor(std::string_view key);
int EditorDefaultInt(std::string_view key, const TDesignEnv& env = {});
TColor EditorDefaultColor(std::string_view key);

// Every field of the table to its painter default; the screen size of `env` for Breite and Hoehe.
void ResetDesign(TDesignValues& design, const TDesignEnv& env);
// The painter's design reader: every key of the table with a field, read from section
// "Standard". A missing key, or one that does not convert, keeps the field's value, except the
// booleans, which fall back to their painter default (false); the colours of the entry kinds are
// read only when the file turns MitTerminDesign on. Numbers are clamped to their ranges.
void ReadDesign(const IniFile& ini, TDesignValues& design);
// The painter's field of an integer or colour key; std::invalid_argument for a key without one.
int TDesignValues::*DesignNumberField(std::string_view key);
// Every integer field brought into the range of its key.
void ClampDesign(TDesignValues& design);

// The value clamped to the key's range; unchanged for a key without one.
int ClampDesignNumber(std::string_view key, int value);
// readInteger of the key, clamped to its range (the fallback is clamped as well).
int ReadDesignInteger(const IniFile& ini, std::string_view section, std::string_view key, int fallback);
// The font size clamped to the range of a font key (CountdownFont).
int ClampFontSize(int points);

// The output folder used when none is set: documents folder + ".zimWandblatt/".
std::string DefaultOutputFolder(const std::string& documentsFolder);

}  // namespace zim
