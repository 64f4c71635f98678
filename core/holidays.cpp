// Public holidays of the German federal states. Computed afresh on every call (Easter
// included); there is no table or cache.

#include <cstdint>

#include "core/dates.h"

namespace zim {

namespace {

using StateSet = std::uint32_t;

constexpr StateSet Bit(TBundesLand s) {
    return static_cast<StateSet>(1u << static_cast<unsigned>(s));
}

template <typename... States>
constexpr StateSet SetOf(States... states) {
    return (Bit(states) | ...);
}

using enum TBundesLand;

constexpr StateSet kAllStates = 0xFFFF;
constexpr StateSet kCorpusChristi = SetOf(BW, BY, HE, NW, RP, SL);
constexpr StateSet kEpiphany = SetOf(BW, BY, ST);
constexpr StateSet kAssumption = SetOf(BY, SL);
constexpr StateSet kReformation = SetOf(BB, MV, SN, ST, TH);
constexpr StateSet kAllSaints = SetOf(BW, BY, NW, RP, SL);
static_assert(kEpiphany == 0x2003 && kAssumption == 0x0802 && kReformation == 0xB088 && kAllSaints == 0x0E03);

// Marks the holidays of the whole country, which hold for any state value: a bit beyond those of
// the sixteen states.
constexpr StateSet kNationwide = 1u << kFederalStateCount;

// A state value outside the enumeration belongs to no set.
constexpr bool InSet(StateSet set, TBundesLand state) {
    if ((set & kNationwide) != 0)
        return true;
    const auto ordinal = static_cast<unsigned>(state);
    return ordinal < kFederalStateCount && (set >> ordinal & 1u) != 0;
}

// Holidays that came after the original rules, each only from the year it took effect.
StateSet ReformationStates(int year) {
    if (year == 2017)
        return kAllStates;  // 500 years of the Reformation
    if (year >= 2018)
        return kReformation | SetOf(HB, HH, NI, SH);
    return kReformation;
}

StateSet WomensDayStates(int year) {
    StateSet set = 0;
    if (year >= 2019)
        set |= Bit(BE);
    if (year >= 2023)
        set |= Bit(MV);
    return set;
}

StateSet ChildrensDayStates(int year) {
    return year >= 2019 ? Bit(TH) : 0;
}

StateSet LiberationDayStates(int year) {
    return year == 2020 || year == 2025 ? Bit(BE) : 0;
}

// The Wednesday before 23 November.
int PenanceDayOfYear(int year) {
    int day = DayOfYear(year, 11, 22);
    while (WeekdayIndex(year, day) != 3)
        --day;
    return day;
}

std::string_view HolidayNameView(int year, int dayOfYear, TBundesLand state) {
    if (dayOfYear < 1 || dayOfYear > DaysInYear(year))
        return {};
    struct Movable {
        int offset;
        std::string_view name;
        StateSet states;
    };
    static constexpr Movable kMovable[] = {
        {0, "Ostersonntag", kNationwide},     {1, "Ostermontag", kNationwide},
        {-2, "Karfreitag", kNationwide},      {39, "Himmelfahrt", kNationwide},
        {49, "Pfingstsonntag", kNationwide},  {50, "Pfingstmontag", kNationwide},
        {60, "Fronleichnam", kCorpusChristi},
    };
    const int easter = EasterDayOfYear(year);
    for (const auto& holiday : kMovable) {
        // A movable holiday hides a fixed one on the same day (Himmelfahrt on 1 May).
        if (dayOfYear == easter + holiday.offset && InSet(holiday.states, state))
            return holiday.name;
    }

    struct Fixed {
        int month;
        int day;
        std::string_view name;
        StateSet states;
    };
    const Fixed fixed[] = {
        {1, 1, "Neujahr", kNationwide},
        {5, 1, "Maifeiertag", kNationwide},
        {10, 3, "Tag der Einheit", kNationwide},
        {12, 25, "Weihnachten", kNationwide},
        {12, 26, "Weihnachten", kNationwide},
        {1, 6, "Heilige Drei Könige", kEpiphany},
        {8, 15, "Mariä Aufnahme", kAssumption},
        {10, 31, "Reformationstag", ReformationStates(year)},
        {11, 1, "Allerheiligen", kAllSaints},
        {3, 8, "Frauentag", WomensDayStates(year)},
        {5, 8, "Tag der Befreiung", LiberationDayStates(year)},
        {9, 20, "Weltkindertag", ChildrensDayStates(year)},
    };
    const CalendarDay date = DateOfDayOfYear(year, dayOfYear);
    for (const auto& holiday : fixed) {
        if (date.month == holiday.month && date.day == holiday.day && InSet(holiday.states, state)) {
            return holiday.name;
        }
    }

    if (state == SN && dayOfYear == PenanceDayOfYear(year))
        return "Buß-und Bettag";
    return {};
}

bool HasHoliday(TBundesLand state, TDateTime date) {
    int y, m, d;
    DecodeDate(date, y, m, d);
    return !HolidayNameView(y, DayOfYear(y, m, d), state).empty();
}

}  // namespace

std::string HolidayName(int year, int dayOfYear, TBundesLand state) {
    return std::string(HolidayNameView(year, dayOfYear, state));
}

std::string HolidayNameOfDate(TBundesLand state, TDateTime date) {
    int y, m, d;
    DecodeDate(date, y, m, d);
    return HolidayName(y, DayOfYear(y, m, d), state);
}

std::string DayClass(TDateTime date, TBundesLand state, bool withHolidays) {
    if (withHolidays && HasHoliday(state, date))
        return "FT";
    return std::string(DayClassCodes[WeekdayIndexOfDate(date)]);
}

bool DayCounts(DayFilter filter, TBundesLand state, TDateTime date) {
    switch (filter) {
        case kWithoutHolidays:
            return !HasHoliday(state, date);
        case kWithoutHolidaysAndSundays:
            return !HasHoliday(state, date) && !IsSunday(date);
        case kWithoutHolidaysAndWeekends:
            return !HasHoliday(state, date) && !IsSunday(date) && !IsSaturday(date);
        default:
            return true;
    }
}

int CountDays(DayFilter filter, TBundesLand state, TDateTime first, TDateTime last) {
    int count = 0;
    for (int day = WholeDay(first), end = WholeDay(last); day <= end; ++day) {
        if (DayCounts(filter, state, day))
            ++count;
    }
    return count;
}

}  // namespace zim
