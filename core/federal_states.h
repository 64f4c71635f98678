#pragma once
// The sixteen German federal states: the enumeration whose ordinals the holiday rules use
// as bit positions, and the table of the codes stored in the data file and the names shown
// in the editor.

#include <array>
#include <string_view>

namespace zim {

// static_cast<int> gives the ordinal 0 (BW) .. 15 (TH).
enum class TBundesLand : unsigned char { BW, BY, BE, BB, HB, HH, HE, MV, NI, NW, RP, SL, SN, ST, SH, TH };

inline constexpr int kFederalStateCount = 16;

struct TBundesland_Record {
    TBundesLand State;
    std::string_view Code;
    std::string_view Name;
};

// One record per state, in the order of the enumeration.
inline constexpr std::array<TBundesland_Record, kFederalStateCount> FederalStates = {{
    {TBundesLand::BW, "BW", "Baden-Württemberg"},
    {TBundesLand::BY, "BY", "Bayern"},
    {TBundesLand::BE, "BE", "Berlin"},
    {TBundesLand::BB, "BB", "Brandenburg"},
    {TBundesLand::HB, "HB", "Bremen"},
    {TBundesLand::HH, "HH", "Hamburg"},
    {TBundesLand::HE, "HE", "Hessen"},
    {TBundesLand::MV, "MV", "Mecklenburg-Vorpommern"},
    {TBundesLand::NI, "NI", "Niedersachsen"},
    {TBundesLand::NW, "NW", "Nordrhein-Westfalen"},
    {TBundesLand::RP, "RP", "Rheinland-Pfalz"},
    {TBundesLand::SL, "SL", "Saarland"},
    {TBundesLand::SN, "SN", "Sachsen"},
    {TBundesLand::ST, "ST", "Sachsen-Anhalt"},
    {TBundesLand::SH, "SH", "Schleswig-Holstein"},
    {TBundesLand::TH, "TH", "Thüringen"},
}};

// The state whose code equals `code` exactly (case-sensitive); any other text gives SN.
constexpr TBundesLand StateFromCode(std::string_view code) {
    for (const auto& record : FederalStates) {
        if (record.Code == code)
            return record.State;
    }
    return TBundesLand::SN;
}

}  // namespace zim
