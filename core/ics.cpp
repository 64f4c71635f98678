#include "core/ics.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "core/entries.h"
#include "platform/utf8.h"

namespace zim {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr int64_t kSecondsPerDay = 86400;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

// Names and keywords of the format are ASCII.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (AsciiUpper(a[i]) != AsciiUpper(b[i]))
            return false;
    }
    return true;
}

std::string AsciiUpper(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        c = AsciiUpper(c);
    return r;
}

bool ReadDigits(std::string_view s, int& out) {
    out = 0;
    for (const char c : s) {
        if (c < '0' || c > '9')
            return false;
        out = out * 10 + (c - '0');
    }
    return !s.empty();
}

int64_t FloorDiv(int64_t a, int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// A DATE or DATE-TIME value: the day in the date type's numbering and, for a date-time, the
// seconds since midnight of that day.
struct DayTime {
    int day = 0;
    int seconds = 0;
    bool hasTime = false;
};

int LastEncodableDay() {
    TDateTime last = 0;
    TryEncodeDate(9999, 12, 31, last);
    return WholeDay(last);
}

// "yyyymmdd", "yyyymmddThhmmss" (floating or with TZID: taken as written) or
// "yyyymmddThhmmssZ" (UTC: converted to the local time zone, TZ included).
std::optional<DayTime> ParseDateValue(std::string_view v, bool convertUtc = true) {
    v = TrimBlanks(v);
    if (v.size() != 8 && v.size() != 15 && v.size() != 16)
        return std::nullopt;
    int y, m, d;
    if (!ReadDigits(v.substr(0, 4), y) || !ReadDigits(v.substr(4, 2), m) || !ReadDigits(v.substr(6, 2), d))
        return std::nullopt;
    TDateTime date = 0;
    if (!TryEncodeDate(y, m, d, date))
        return std::nullopt;
    DayTime r;
    r.day = WholeDay(date);
    if (v.size() == 8)
        return r;
    int hh, mm, ss;
    if (AsciiUpper(v[8]) != 'T' || !ReadDigits(v.substr(9, 2), hh) || !ReadDigits(v.substr(11, 2), mm) ||
        !ReadDigits(v.substr(13, 2), ss) || hh > 23 || mm > 59 || ss > 60) {
        return std::nullopt;
    }
    r.hasTime = true;
    r.seconds = hh * 3600 + mm * 60 + std::min(ss, 59);  // a leap second stays in its minute
    if (v.size() == 15)
        return r;
    if (AsciiUpper(v[15]) != 'Z')
        return std::nullopt;
    if (!convertUtc)
        return r;
    const std::time_t utc =
        static_cast<std::time_t>((int64_t{r.day} - kUnixEpochDay) * kSecondsPerDay + r.seconds);
    std::tm local{};
    if (!localtime_r(&utc, &local))
        return std::nullopt;
    TDateTime localDate = 0;
    if (!TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, localDate))
        return std::nullopt;
    r.day = WholeDay(localDate);
    r.seconds = local.tm_hour * 3600 + local.tm_min * 60 + std::min(local.tm_sec, 59);
    return r;
}

// A DURATION value in seconds: "P2D", "P1W", "PT1H30M", "P1DT12H", with an optional sign.
std::optional<int64_t> ParseDuration(std::string_view v) {
    v = TrimBlanks(v);
    bool negative = false;
    if (!v.empty() && (v[0] == '+' || v[0] == '-')) {
        negative = v[0] == '-';
        v.remove_prefix(1);
    }
    if (v.empty() || AsciiUpper(v[0]) != 'P')
        return std::nullopt;
    v.remove_prefix(1);
    int64_t total = 0;
    bool inTime = false;
    bool any = false;
    int lastRank = -1;
    while (!v.empty()) {
        if (AsciiUpper(v[0]) == 'T') {
            if (inTime)
                return std::nullopt;
            inTime = true;
            v.remove_prefix(1);
            continue;
        }
        size_t n = 0;
        int64_t number = 0;
        while (n < v.size() && v[n] >= '0' && v[n] <= '9') {
            if (n == 9)  // beyond any day the date type can hold
                return std::nullopt;
            number = number * 10 + (v[n] - '0');
            ++n;
        }
        if (n == 0 || n == v.size())
            return std::nullopt;
        const char unit = AsciiUpper(v[n]);
        int rank;
        int64_t factor;
        if (!inTime && unit == 'W') {
            rank = 0;
            factor = 7 * kSecondsPerDay;
        } else if (!inTime && unit == 'D') {
            rank = 1;
            factor = kSecondsPerDay;
        } else if (inTime && unit == 'H') {
            rank = 2;
            factor = 3600;
        } else if (inTime && unit == 'M') {
            rank = 3;
            factor = 60;
        } else if (inTime && unit == 'S') {
            rank = 4;
            factor = 1;
        } else {
            return std::nullopt;
        }
        if (rank <= lastRank)
            return std::nullopt;
        lastRank = rank;
        total += number * factor;
        any = true;
        v.remove_prefix(n + 1);
    }
    if (!any)
        return std::nullopt;
    return negative ? -total : total;
}

struct Property {
    std::string_view name;  // without its parameters
    std::string_view value;
};

// Splits a content line "NAME;PARAM=x;PARAM="a:b":value" at the first ":" that is not inside
// a quoted parameter value.
bool SplitProperty(std::string_view line, Property& p) {
    size_t i = line.find_first_of(";:");
    if (i == std::string_view::npos)
        return false;
    p.name = TrimBlanks(line.substr(0, i));
    if (line[i] == ';') {
        bool quoted = false;
        for (; i < line.size(); ++i) {
            if (line[i] == '"')
                quoted = !quoted;
            else if (line[i] == ':' && !quoted)
                break;
        }
        if (i == line.size())
            return false;
    }
    p.value = line.substr(i + 1);
    return true;
}

// Follows the components of the calendars line by line and hands out each complete VEVENT
// that sits directly in a VCALENDAR.
class CalendarReader {
public:
    CalendarReader(const TICSEventCallback& onEvent, TICSParseResult& result)
        : onEvent_(onEvent), result_(result), lastDay_(LastEncodableDay()) {}

    // One line of the file, without its line end, in UTF-8.
    void PhysicalLine(std::string_view line) {
        // A line that begins with a blank or a tab continues the previous one; only that one
        // character is the fold.
        if (hasPending_ && !line.empty() && IsBlank(line.front())) {
            pending_.append(line.substr(1));
            return;
        }
        if (hasPending_)
            ContentLine(pending_);
        pending_.assign(line);
        hasPending_ = true;
    }

    void EndOfFile() {
        if (hasPending_)
            ContentLine(pending_);
        hasPending_ = false;
    }

private:
    void ContentLine(std::string_view line) {
        Property p;
        if (!SplitProperty(line, p))
            return;
        if (!inCalendar_) {
            if (EqualsNoCase(p.name, "BEGIN") && EqualsNoCase(TrimBlanks(p.value), "VCALENDAR")) {
                inCalendar_ = true;
                components_.clear();
                result_.calendarFound = true;
            }
            return;
        }
        if (EqualsNoCase(p.name, "BEGIN")) {
            Begin(TrimBlanks(p.value));
        } else if (EqualsNoCase(p.name, "END")) {
            End(TrimBlanks(p.value));
        } else if (components_.empty()) {
            if (EqualsNoCase(p.name, "PRODID"))
                calendar_.producer = ICSText(p.value);
            else if (EqualsNoCase(p.name, "VERSION"))
                calendar_.version = ICSText(p.value);
        } else if (inEvent_ && components_.size() == 1) {
            EventProperty(p);
        }
    }

    void Begin(std::string_view name) {
        if (components_.empty() && EqualsNoCase(name, "VEVENT")) {
            event_ = TzimVCalendarRecord{};
            event_.producer = calendar_.producer;
            event_.version = calendar_.version;
            event_.unusualUid = calendar_.unusualUid;
            start_.reset();
            end_.reset();
            duration_.reset();
            inEvent_ = true;
        }
        components_.push_back(AsciiUpper(name));
    }

    void End(std::string_view name) {
        if (EqualsNoCase(name, "VCALENDAR")) {
            // An event still open here never ended: it is dropped.
            inCalendar_ = false;
            inEvent_ = false;
            components_.clear();
            return;
        }
        // An END closes its component and any component inside it that lacks its own END;
        // an END without a matching BEGIN is ignored.
        const std::string upper = AsciiUpper(name);
        const auto found = std::find(components_.rbegin(), components_.rend(), upper);
        if (found == components_.rend())
            return;
        const size_t depth = static_cast<size_t>(components_.rend() - found) - 1;
        components_.resize(depth);
        if (depth == 0 && inEvent_) {
            inEvent_ = false;
            FinishEvent();
        }
    }

    void EventProperty(const Property& p) {
        const std::string_view n = p.name;
        if (EqualsNoCase(n, "DTSTART")) {
            start_.emplace(p.value);
        } else if (EqualsNoCase(n, "DTEND")) {
            end_.emplace(p.value);
        } else if (EqualsNoCase(n, "DURATION")) {
            duration_.emplace(p.value);
        } else if (EqualsNoCase(n, "DTSTAMP")) {
            const auto stamp = ParseDateValue(p.value, /*convertUtc=*/false);
            event_.stamp = stamp ? stamp->day + stamp->seconds / double(kSecondsPerDay) : 0;
        } else if (EqualsNoCase(n, "SUMMARY")) {
            event_.summary = ICSText(p.value);
        } else if (EqualsNoCase(n, "DESCRIPTION")) {
            event_.description = ICSText(p.value);
        } else if (EqualsNoCase(n, "CATEGORIES")) {
            event_.categories = ICSText(p.value);
        } else if (EqualsNoCase(n, "LOCATION")) {
            event_.location = ICSText(p.value);
        } else if (EqualsNoCase(n, "URL")) {
            event_.url = ICSText(p.value);
        } else if (EqualsNoCase(n, "UID")) {
            event_.uid = ICSText(p.value);
        }
    }

    void FinishEvent() {
        const std::optional<DayTime> start = start_ ? ParseDateValue(*start_) : std::nullopt;
        if (!start) {
            ++result_.unreadable;
            return;
        }
        int64_t last = start->day;
        if (end_) {
            // The end is exclusive: a date names the day after the event, a time of day
            // 00:00:00 the midnight after its last day.
            const std::optional<DayTime> end = ParseDateValue(*end_);
            if (!end) {
                ++result_.unreadable;
                return;
            }
            last = end->day - (end->seconds == 0 ? 1 : 0);
        } else if (duration_) {
            const std::optional<int64_t> duration = ParseDuration(*duration_);
            if (!duration) {
                ++result_.unreadable;
                return;
            }
            if (*duration > 0) {
                const int64_t endSeconds = start->seconds + *duration;
                last = start->day + FloorDiv(endSeconds, kSecondsPerDay);
                if (endSeconds % kSecondsPerDay == 0)
                    --last;
            }
            if (last > lastDay_) {
                ++result_.unreadable;
                return;
            }
        }
        event_.start = start->day;
        event_.end = static_cast<TDateTime>(std::max<int64_t>(last, start->day));
        ++result_.events;
        onEvent_(event_);
    }

    const TICSEventCallback& onEvent_;
    TICSParseResult& result_;
    const int lastDay_;

    std::string pending_;
    bool hasPending_ = false;
    bool inCalendar_ = false;
    bool inEvent_ = false;
    // The open components inside the calendar, outermost first, in upper case.
    std::vector<std::string> components_;
    TzimVCalendarRecord calendar_;
    TzimVCalendarRecord event_;
    std::optional<std::string> start_;
    std::optional<std::string> end_;
    std::optional<std::string> duration_;
};

bool NextLine(std::istream& in, std::string& line, bool& first) {
    if (!std::getline(in, line))
        return false;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (first && line.starts_with(kBom))
        line.erase(0, kBom.size());
    first = false;
    return true;
}

TICSParseResult ParseStream(std::istream& in, const TICSEventCallback& onEvent) {
    TICSParseResult result;
    // The encoding is the whole file's: one byte that is not UTF-8 makes it Windows-1252.
    bool utf8 = true;
    std::string line;
    bool first = true;
    while (utf8 && NextLine(in, line, first))
        utf8 = IsValidUtf8(line);
    if (in.bad()) {
        result.file = TICSFileState::NotReadable;
        return result;
    }
    in.clear();
    in.seekg(0);
    if (!in) {
        result.file = TICSFileState::NotReadable;
        return result;
    }
    result.file = TICSFileState::Read;
    CalendarReader reader(onEvent, result);
    first = true;
    // The five bytes Windows-1252 leaves undefined keep their C1 code, which ICSText turns into
    // a blank like every control character.
    while (NextLine(in, line, first)) {
        if (utf8)
            reader.PhysicalLine(line);
        else
            reader.PhysicalLine(Cp1252ToUtf8(line));
    }
    reader.EndOfFile();
    return result;
}

}  // namespace

std::string ICSText(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        const auto c = static_cast<unsigned char>(value[i]);
        const unsigned char next = i + 1 < value.size() ? static_cast<unsigned char>(value[i + 1]) : 0;
        if (c == '\\' && (next == ',' || next == ';' || next == '\\')) {
            out += static_cast<char>(next);
            ++i;
        } else if (c == '\\' && (next == 'n' || next == 'N')) {
            out += ' ';
            ++i;
        } else if (c < 0x20 || c == 0x7F) {
            out += ' ';
        } else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {  // C1 control characters
            out += ' ';
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
    return std::string(TrimBlanks(MakeTextSafe(out)));
}

TICSParseResult ParseICSText(std::string_view bytes, const TICSEventCallback& onEvent) {
    std::istringstream in{std::string(bytes)};
    return ParseStream(in, onEvent);
}

TICSParseResult ParseICSFile(const std::string& fileName, const TICSEventCallback& onEvent) {
    std::error_code error;
    // Only ordinary files: a device or a pipe could be read without end.
    if (!std::filesystem::is_regular_file(fileName, error)) {
        TICSParseResult result;
        result.file = TICSFileState::NotFound;
        return result;
    }
    std::ifstream in(fileName, std::ios::binary);
    if (!in) {
        TICSParseResult result;
        result.file = TICSFileState::NotReadable;
        return result;
    }
    return ParseStream(in, onEvent);
}

}  // namespace zim
