#pragma once
// The public holidays of the German federal states, the day classes and counting days under a
// day filter. Pure functions with the ranges of dates.h; nothing here reports to the user.

#include <array>
#include <string>
#include <string_view>

#include "core/date_time.h"
#include "core/federal_states.h"

namespace zim {

// ---- Day filter ----------------------------------------------------------------------------

// Which days an entry or the countdown counts on. Any value outside 0..2 counts every day;
// 3 is the value stored for that.
using DayFilter = int;
inline constexpr DayFilter kWithoutHolidays = 0;
inline constexpr DayFilter kWithoutHolidaysAndSundays = 1;
inline constexpr DayFilter kWithoutHolidaysAndWeekends = 2;
inline constexpr DayFilter kEveryDay = 3;

// ---- Holidays and day classes --------------------------------------------------------------

// Name of the public holiday in the state, or empty. Movable holidays take precedence over fixed
// ones on the same day. A state value outside the enumeration has only the nationwide holidays.
std::string HolidayName(int year, int dayOfYear, TBundesLand state);
std::string HolidayNameOfDate(TBundesLand state, TDateTime date);

// Day class of a weekday without holidays, indexed by the weekday index (0 = Sunday).
inline constexpr std::array<std::string_view, 8> DayClassCodes = {"So", "", "", "", "", "", "Sa", "So"};

// "FT" for a holiday (only when `withHolidays`), else "So", "Sa" or empty. Callers compare it
// upper-cased with "FT", "SO" and "SA".
std::string DayClass(TDateTime date, TBundesLand state, bool withHolidays);

// Whether the date counts under the filter: 0 no holiday, 1 neither holiday nor Sunday,
// 2 neither holiday nor weekend, anything else every day.
bool DayCounts(DayFilter filter, TBundesLand state, TDateTime date);

// Counting days from `first` to `last`, both included; 0 when `last` is before `first`.
int CountDays(DayFilter filter, TBundesLand state, TDateTime first, TDateTime last);

}  // namespace zim
