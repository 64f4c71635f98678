// Public holidays of the German federal states. Computed afresh on every call (Easter
// included); there is no table or cache.

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "core/dates.h"
#include "core/holidays.h"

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

struct MovableHoliday {
    int offset;  // days after Easter Sunday
    std::string_view name;
    StateSet states;
};

constexpr MovableHoliday kMovableHolidays[] = {
    {0, "Ostersonntag", kNationwide},     {1, "Ostermontag", kNationwide},
    {-2, "Karfreitag", kNationwide},      {39, "Himmelfahrt", kNationwide},
    {49, "Pfingstsonntag", kNationwide},  {50, "Pfingstmontag", kNationwide},
    {60, "Fronleichnam", kCorpusChristi},
};

struct FixedHoliday {
    int month;
    int day;
    std::string_view name;
    StateSet states;
};

std::array<FixedHoliday, 12> FixedHolidays(int year) {
    return {{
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
    }};
}

std::string_view HolidayNameView(int year, int dayOfYear, TBundesLand state) {
    if (dayOfYear < 1 || dayOfYear > DaysInYear(year))
        return {};
    const int easter = EasterDayOfYear(year);
    for (const auto& holiday : kMovableHolidays) {
        // A movable holiday hides a fixed one on the same day (Himmelfahrt on 1 May).
        if (dayOfYear == easter + holiday.offset && InSet(holiday.states, state))
            return holiday.name;
    }

    const CalendarDay date = DateOfDayOfYear(year, dayOfYear);
    for (const auto& holiday : FixedHolidays(year)) {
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

namespace {

// Serial days from `first` to `last` that fall on the weekday (0 = Sunday).
int CountWeekday(int first, int last, int weekday) {
    const int start = first + ((weekday - WeekdayIndexOfDate(first)) % 7 + 7) % 7;
    return start > last ? 0 : (last - start) / 7 + 1;
}

// The days of the year (sorted, each once) that are holidays in the state. Every day that can
// carry a holiday is asked, so the answer follows HolidayNameView exactly.
std::vector<int> HolidayDaysOfYear(int year, TBundesLand state) {
    const int easter = EasterDayOfYear(year);
    std::vector<int> candidates = {PenanceDayOfYear(year)};
    for (const auto& holiday : kMovableHolidays)
        candidates.push_back(easter + holiday.offset);
    for (const auto& holiday : FixedHolidays(year))
        candidates.push_back(DayOfYear(year, holiday.month, holiday.day));
    std::vector<int> days;
    for (const int day : candidates) {
        if (!HolidayNameView(year, day, state).empty())
            days.push_back(day);
    }
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    return days;
}

}  // namespace

// Counts by weekday arithmetic and then takes off the holidays that would have counted, so a
// countdown years ahead costs a few steps per year instead of one holiday test per day.
int CountDays(DayFilter filter, TBundesLand state, TDateTime first, TDateTime last) {
    const int begin = WholeDay(first);
    const int end = WholeDay(last);
    if (end < begin)
        return 0;
    int count = end - begin + 1;
    if (filter != kWithoutHolidays && filter != kWithoutHolidaysAndSundays &&
        filter != kWithoutHolidaysAndWeekends)
        return count;
    const bool skipSundays = filter != kWithoutHolidays;
    const bool skipSaturdays = filter == kWithoutHolidaysAndWeekends;
    if (skipSundays)
        count -= CountWeekday(begin, end, 0);
    if (skipSaturdays)
        count -= CountWeekday(begin, end, 6);

    int year = YearOf(begin);
    int firstOfYear = static_cast<int>(FirstOfYear(begin));
    for (; firstOfYear <= end; firstOfYear += DaysInYear(year++)) {
        for (const int day : HolidayDaysOfYear(year, state)) {
            const int date = firstOfYear + day - 1;
            if (date < begin || date > end)
                continue;
            const int weekday = WeekdayIndexOfDate(date);
            if ((skipSundays && weekday == 0) || (skipSaturdays && weekday == 6))
                continue;
            --count;
        }
    }
    return count;
}

}  // namespace zim
