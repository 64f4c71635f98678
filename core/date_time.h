#pragma once
// The date type of the calendar: a double counting days since 30.12.1899 (day 0); the
// whole part is the day. As text always "dd.mm.yyyy", whatever the locale.

#include <chrono>
#include <string>
#include <string_view>

namespace zim {

using TDateTime = double;

// Day number of 1 January 1970 in the date type.
inline constexpr int kUnixEpochDay = 25569;

// Whole day of a date (fraction cut off towards zero, as the date type does).
inline int WholeDay(TDateTime d) {
    return static_cast<int>(d);
}

// Year 1..9999, month 1..12, day valid for the month. Returns false for an impossible date.
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
// Like TryEncodeDate, but an impossible date throws ConvertError.
TDateTime EncodeDate(int year, int month, int day);
void DecodeDate(TDateTime date, int& year, int& month, int& day);

std::chrono::sys_days ToSysDays(TDateTime date);
TDateTime FromSysDays(std::chrono::sys_days d);

// "dd.mm.yyyy".
std::string DateToText(TDateTime date);
// Accepts "d.m.yyyy" and "dd.mm.yyyy" (blanks around the text are ignored; a one- or two-digit
// year is taken in the current century). Returns false for anything else.
bool TryTextToDate(std::string_view text, TDateTime& out);

// The computer's date today (local time), as a whole day.
TDateTime SystemDate();

}  // namespace zim
