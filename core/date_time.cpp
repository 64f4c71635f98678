/*
 * Converts between TDateTime day numbers, with 30.12.1899 as day 0, and calendar dates through
 * std::chrono sys_days. TryEncodeDate checks a date and EncodeDate throws when it fails.
 * DecodeDate and DateToText go the other way, writing "dd.mm.yyyy" text that TryTextToDate reads
 * back. SystemDate gives today's local date, which TryTextToDate uses to complete short years.
 */
#include "core/date_time.h"

#include <cctype>
#include <cmath>
#include <ctime>

#include "platform/messages.h"

namespace zim {

namespace {
using namespace std::chrono;

// Day 0 of TDateTime, so FromSysDays gives 1 for 31.12.1899 and 2 for 01.01.1900.
constexpr sys_days kDayZero = sys_days{year{1899} / December / 30};

// An empty part or one longer than maxDigits fails, so "1.2." has no year and does not parse.
bool ParseNumber(std::string_view s, int maxDigits, int& out) {
    if (s.empty() || static_cast<int>(s.size()) > maxDigits)
        return false;
    out = 0;
    for (char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
        out = out * 10 + (c - '0');
    }
    return true;
}
}  // namespace

bool TryEncodeDate(int y, int m, int d, TDateTime& out) {
    // The ranges are checked before the chrono types are built; ok() below then rejects days the
    // month lacks, such as 29.02.2023.
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31)
        return false;
    const year_month_day ymd{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}};
    if (!ymd.ok())
        return false;
    out = FromSysDays(sys_days{ymd});
    return true;
}

TDateTime EncodeDate(int y, int m, int d) {
    TDateTime result = 0;
    if (!TryEncodeDate(y, m, d, result))
        throw ConvertError("Ungültiges Argument zum Codieren des Datums");
    return result;
}

void DecodeDate(TDateTime date, int& y, int& m, int& d) {
    const year_month_day ymd{ToSysDays(date)};
    y = static_cast<int>(ymd.year());
    m = static_cast<int>(static_cast<unsigned>(ymd.month()));
    d = static_cast<int>(static_cast<unsigned>(ymd.day()));
}

sys_days ToSysDays(TDateTime date) {
    return kDayZero + days{WholeDay(date)};
}

TDateTime FromSysDays(sys_days d) {
    return static_cast<TDateTime>((d - kDayZero).count());
}

std::string DateToText(TDateTime date) {
    int y, m, d;
    DecodeDate(date, y, m, d);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", d, m, y);
    return buf;
}

bool TryTextToDate(std::string_view text, TDateTime& out) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    const auto p1 = text.find('.');
    if (p1 == std::string_view::npos)
        return false;
    const auto p2 = text.find('.', p1 + 1);
    if (p2 == std::string_view::npos)
        return false;
    int d, m, y;
    const auto yearText = text.substr(p2 + 1);
    if (!ParseNumber(text.substr(0, p1), 2, d) || !ParseNumber(text.substr(p1 + 1, p2 - p1 - 1), 2, m) ||
        !ParseNumber(yearText, 4, y)) {
        return false;
    }
    // A year of one or two digits gets the current century: "5.3.25" read in 2024 gives 2025.
    // Three digits, as in "025", stay year 25.
    if (yearText.size() <= 2) {
        int cy, cm, cd;
        DecodeDate(SystemDate(), cy, cm, cd);
        y += cy / 100 * 100;
    }
    return TryEncodeDate(y, m, d, out);
}

TDateTime SystemDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

}  // namespace zim
