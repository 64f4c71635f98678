#include "core/ics.h"

#include <libical/ical.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/entries.h"
#include "platform/utf8.h"

namespace zim {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr int64_t kSecondsPerDay = 86400;
// Deeper components are followed only far enough to find their END; nothing in them is read.
constexpr size_t kMaxDepth = 64;
// Steps of libical's recurrence iterators: per event, and for the whole file, so that a file
// of rules that never end (or end after a billion seconds) cannot hold the reader up.
constexpr int kMaxStepsPerEvent = 50000;
constexpr int64_t kMaxStepsPerFile = 1000000;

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

std::string AsciiUpper(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        c = AsciiUpper(c);
    return r;
}

int64_t FloorDiv(int64_t a, int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

int64_t DayOf(int64_t seconds) {
    return FloorDiv(seconds, kSecondsPerDay);
}

int LastEncodableDay() {
    TDateTime last = 0;
    TryEncodeDate(9999, 12, 31, last);
    return WholeDay(last);
}

// Control characters and the C1 range become blanks, ";" the "," an entry's fields allow.
std::string CleanText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const unsigned char next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (c < 0x20 || c == 0x7F) {
            out += ' ';
        } else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
            out += ' ';
            ++i;
        } else if (c == ';') {
            out += ',';
        } else {
            out += static_cast<char>(c);
        }
    }
    return std::string(TrimBlanks(MakeTextSafe(out)));
}

// ---------------------------------------------------------------------------------------------
// Framing: the lines of the file made into calendars libical reads well.

// The properties of an event that are read; libical never sees the others (it spends most of
// its time on properties).
bool IsEventPropertyRead(std::string_view upperName) {
    static const std::unordered_set<std::string_view> names = {
        "DTSTART", "DTEND", "DURATION", "DTSTAMP", "SUMMARY", "DESCRIPTION",   "CATEGORIES", "LOCATION",
        "URL",     "UID",   "RRULE",    "RDATE",   "EXDATE",  "RECURRENCE-ID", "STATUS",
    };
    return names.contains(upperName);
}

// Values made of keywords, dates and durations: "20240101t100000z" reads as written in capitals.
bool HasKeywordValue(std::string_view upperName) {
    return upperName == "DTSTART" || upperName == "DTEND" || upperName == "DURATION" ||
           upperName == "DTSTAMP" || upperName == "RRULE" || upperName == "RDATE" || upperName == "EXDATE" ||
           upperName == "RECURRENCE-ID" || upperName == "STATUS";
}

// libical turns an escape it does not know into a blank and drops the character after it;
// doubling such a backslash keeps both, as the text was written.
std::string KeepUnknownEscapes(std::string_view value) {
    std::string out;
    out.reserve(value.size() + 8);
    for (size_t i = 0; i < value.size(); ++i) {
        out += value[i];
        if (value[i] != '\\')
            continue;
        const char next = i + 1 < value.size() ? value[i + 1] : '\0';
        if (next == 'n' || next == 'N' || next == ',' || next == ';' || next == '\\') {
            out += next;
            ++i;
        } else {
            out += '\\';
        }
    }
    return out;
}

struct ContentLine {
    std::string_view name;    // trimmed, without parameters
    std::string_view params;  // ";PARAM=x;..." as written, or empty
    std::string_view value;
};

// Splits "NAME;PARAM=x;PARAM="a:b":value" at the first ":" that is not inside a quoted
// parameter value.
bool SplitContentLine(std::string_view line, ContentLine& p) {
    size_t i = line.find_first_of(";:");
    if (i == std::string_view::npos)
        return false;
    p.name = TrimBlanks(line.substr(0, i));
    const size_t paramsStart = i;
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
    p.params = line.substr(paramsStart, i - paramsStart);
    p.value = line.substr(i + 1);
    return !p.name.empty();
}

// One event as it will be handed to libical, with what the recurrence needs to know of it
// before it is parsed.
struct EventText {
    std::string text;
    std::string uid;
    bool recurs = false;     // RRULE or RDATE
    bool overrides = false;  // RECURRENCE-ID
};

// One calendar: its own properties and time zones (one small text), and its events.
struct CalendarText {
    std::string head;
    std::vector<EventText> events;
};

// Follows BEGIN and END line by line. An END closes its component and any component inside
// it that lacks its own END; an END without a matching BEGIN is ignored; an event still open
// at END:VCALENDAR or at the end of the file never ended and is dropped.
class Framer {
public:
    explicit Framer(std::function<void(CalendarText&)> onCalendar) : onCalendar_(std::move(onCalendar)) {}

    bool calendarFound() const { return calendarFound_; }

    // One line of the file, without its line end, in UTF-8.
    void PhysicalLine(std::string_view line) {
        // A line that begins with a blank or a tab continues the previous one; only that one
        // character is the fold.
        if (hasPending_ && !line.empty() && IsBlank(line.front())) {
            pending_.append(line.substr(1));
            return;
        }
        if (hasPending_)
            Line(pending_);
        pending_.assign(line);
        hasPending_ = true;
    }

    void EndOfFile() {
        if (hasPending_)
            Line(pending_);
        hasPending_ = false;
        if (inCalendar_)
            EndCalendar();
    }

private:
    struct Open {
        std::string name;  // upper case
        bool kept;         // its lines go to libical
    };

    void Line(std::string& line) {
        for (char& c : line) {
            const auto u = static_cast<unsigned char>(c);
            if (u < 0x20 || u == 0x7F)
                c = ' ';
        }
        ContentLine p;
        if (!SplitContentLine(line, p))
            return;
        const std::string name = AsciiUpper(p.name);
        if (!inCalendar_) {
            if (name == "BEGIN" && AsciiUpper(TrimBlanks(p.value)) == "VCALENDAR") {
                inCalendar_ = true;
                calendarFound_ = true;
                calendar_ = CalendarText{};
                calendar_.head = "BEGIN:VCALENDAR\r\n";
            }
            return;
        }
        if (name == "BEGIN") {
            Begin(AsciiUpper(TrimBlanks(p.value)));
        } else if (name == "END") {
            End(AsciiUpper(TrimBlanks(p.value)));
        } else if (open_.empty()) {
            if (name == "PRODID" || name == "VERSION")
                Append(calendar_.head, name, p);
        } else if (open_.back().kept) {
            Property(name, p);
        }
    }

    void Begin(const std::string& name) {
        if (open_.size() >= kMaxDepth)
            return;
        const std::string parent = open_.empty() ? std::string() : open_.back().name;
        const bool parentKept = open_.empty() || open_.back().kept;
        bool kept = false;
        if (open_.empty())
            kept = name == "VEVENT" || name == "VTIMEZONE";
        else if (parentKept && parent == "VTIMEZONE")
            kept = name == "STANDARD" || name == "DAYLIGHT";
        if (open_.empty()) {
            component_.clear();
            event_ = EventText{};
        }
        if (kept)
            component_.append("BEGIN:").append(name).append("\r\n");
        open_.push_back({name, kept});
    }

    void End(const std::string& name) {
        if (name == "VCALENDAR") {
            EndCalendar();
            return;
        }
        const auto found =
            std::find_if(open_.rbegin(), open_.rend(), [&](const Open& o) { return o.name == name; });
        if (found == open_.rend())
            return;
        const size_t depth = static_cast<size_t>(open_.rend() - found) - 1;
        const bool kept = found->kept;
        while (open_.size() > depth) {
            if (open_.back().kept)
                component_.append("END:").append(open_.back().name).append("\r\n");
            open_.pop_back();
        }
        if (depth != 0 || !kept)
            return;
        if (name == "VEVENT") {
            event_.text = std::move(component_);
            calendar_.events.push_back(std::move(event_));
        } else {
            calendar_.head += component_;
        }
        component_.clear();
    }

    void Property(const std::string& name, const ContentLine& p) {
        const std::string& component = open_.back().name;
        if (component == "VEVENT") {
            if (open_.size() != 1 || !IsEventPropertyRead(name))
                return;
            if (name == "RRULE" || name == "RDATE")
                event_.recurs = true;
            else if (name == "RECURRENCE-ID")
                event_.overrides = true;
            else if (name == "UID")
                event_.uid = TrimBlanks(p.value);
        }
        Append(component_, name, p);
    }

    static void Append(std::string& out, const std::string& name, const ContentLine& p) {
        out.append(name).append(p.params).append(":");
        const std::string_view value = TrimBlanks(p.value);
        if (HasKeywordValue(name))
            out.append(AsciiUpper(value));
        else
            out.append(KeepUnknownEscapes(value));
        out.append("\r\n");
    }

    void EndCalendar() {
        inCalendar_ = false;
        open_.clear();
        component_.clear();
        calendar_.head += "END:VCALENDAR\r\n";
        onCalendar_(calendar_);
        calendar_ = CalendarText{};
    }

    std::function<void(CalendarText&)> onCalendar_;
    std::string pending_;
    bool hasPending_ = false;
    bool inCalendar_ = false;
    bool calendarFound_ = false;
    std::vector<Open> open_;  // the open components inside the calendar, outermost first
    std::string component_;   // the kept lines of the open top-level component
    EventText event_;
    CalendarText calendar_;
};

// ---------------------------------------------------------------------------------------------
// Reading the events with libical

struct ComponentFree {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

Component Parse(const std::string& text) {
    return Component(icalparser_parse_string(text.c_str()));
}

// An event parsed on its own but, while it is read, a child of its calendar: libical finds the
// VTIMEZONE of a TZID through the parents.
class EventInCalendar {
public:
    EventInCalendar(icalcomponent* calendar, const std::string& text)
        : calendar_(calendar), event_(Parse(text)) {
        if (event_ && icalcomponent_isa(event_.get()) == ICAL_VEVENT_COMPONENT)
            icalcomponent_add_component(calendar_, event_.get());
        else
            event_.reset();
    }
    ~EventInCalendar() {
        if (event_)
            icalcomponent_remove_component(calendar_, event_.get());
    }
    EventInCalendar(const EventInCalendar&) = delete;
    EventInCalendar& operator=(const EventInCalendar&) = delete;

    icalcomponent* get() const { return event_.get(); }

private:
    icalcomponent* calendar_;
    Component event_;
};

// A date or date-time as seconds since midnight of day 0 of the date type, in the user's zone:
// a date and a floating time as written, UTC and zoned times converted. Nothing for a value
// that is no real date or time.
std::optional<int64_t> LocalSeconds(const icaltimetype& t) {
    if (icaltime_is_null_time(t))
        return std::nullopt;
    TDateTime date = 0;
    if (!TryEncodeDate(t.year, t.month, t.day, date))
        return std::nullopt;
    if (t.is_date)
        return int64_t{WholeDay(date)} * kSecondsPerDay;
    if (t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59 || t.second < 0 || t.second > 60)
        return std::nullopt;
    const int seconds = t.hour * 3600 + t.minute * 60 + std::min(t.second, 59);  // a leap second stays
    if (!t.zone)
        return int64_t{WholeDay(date)} * kSecondsPerDay + seconds;
    icaltimetype written = t;
    written.second = std::min(t.second, 59);
    const std::time_t moment = icaltime_as_timet_with_zone(written, t.zone);
    std::tm local{};
    if (!localtime_r(&moment, &local))
        return std::nullopt;
    TDateTime localDate = 0;
    if (!TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, localDate))
        return std::nullopt;
    return int64_t{WholeDay(localDate)} * kSecondsPerDay + local.tm_hour * 3600 + local.tm_min * 60 +
           std::min(local.tm_sec, 59);
}

// The zone of a property's TZID: the calendar's VTIMEZONE of that name, else the system's
// zone of that name; none (floating) when neither knows it.
icaltimezone* ZoneOf(icalproperty* property, icalcomponent* calendar) {
    icalparameter* tzid = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
    if (!tzid || !icalparameter_get_tzid(tzid))
        return nullptr;
    const char* name = icalparameter_get_tzid(tzid);
    if (icaltimezone* zone = icalcomponent_get_timezone(calendar, name))
        return zone;
    if (icaltimezone* zone = icaltimezone_get_builtin_timezone(name))
        return zone;
    return icaltimezone_get_builtin_timezone_from_tzid(name);
}

// A DATE-TIME value of a property with the zone of its TZID attached; UTC stays UTC.
icaltimetype Zoned(icaltimetype t, icalproperty* property, icalcomponent* calendar) {
    if (t.is_date)
        t.zone = nullptr;
    else if (!t.zone && calendar)
        t.zone = ZoneOf(property, calendar);
    return t;
}

// libical drops a property whose value it cannot read and leaves an X-LIC-ERROR naming it.
bool HasUnreadableValue(icalcomponent* event) {
    static const char* const names[] = {"DTSTART", "DTEND",  "DURATION",     "RRULE",
                                        "RDATE",   "EXDATE", "RECURRENCE-ID"};
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_XLICERROR_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_XLICERROR_PROPERTY)) {
        const char* text = icalproperty_get_xlicerror(p);
        if (!text)
            continue;
        const std::string_view message(text);
        for (const char* name : names) {
            if (message.find(std::string(" in ") + name + " property") != std::string_view::npos)
                return true;
        }
    }
    return false;
}

// The days of an event or an occurrence, in local seconds; `end` is exclusive.
struct Span {
    int64_t start = 0;
    int64_t end = 0;

    int64_t firstDay() const { return DayOf(start); }
    // An end at midnight belongs to the day before; an end before the start ends on its day.
    int64_t lastDay() const { return end > start ? DayOf(end - 1) : DayOf(start); }
};

// DTSTART with DTEND, DURATION or neither: a date lasts one day without an end, a time none.
std::optional<Span> ReadSpan(icalcomponent* event) {
    icalcomponent* calendar = icalcomponent_get_parent(event);
    icalproperty* startProperty = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
    if (!startProperty)
        return std::nullopt;
    const icaltimetype start = Zoned(icalproperty_get_dtstart(startProperty), startProperty, calendar);
    const std::optional<int64_t> startSeconds = LocalSeconds(start);
    if (!startSeconds)
        return std::nullopt;
    Span span{*startSeconds, *startSeconds + (start.is_date ? kSecondsPerDay : 0)};
    if (icalproperty* endProperty = icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY)) {
        const std::optional<int64_t> end =
            LocalSeconds(Zoned(icalproperty_get_dtend(endProperty), endProperty, calendar));
        if (!end)
            return std::nullopt;
        span.end = *end;
    } else if (icalproperty* duration = icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY)) {
        const icaldurationtype d = icalproperty_get_duration(duration);
        if (icaldurationtype_is_bad_duration(d))
            return std::nullopt;
        span.end = span.start + icaldurationtype_as_int(d);
    }
    return span;
}

TDateTime DtStamp(icalcomponent* event) {
    icalproperty* p = icalcomponent_get_first_property(event, ICAL_DTSTAMP_PROPERTY);
    if (!p)
        return 0;
    const icaltimetype t = icalproperty_get_dtstamp(p);
    icaltimetype asWritten = t;
    asWritten.zone = nullptr;
    const std::optional<int64_t> seconds = LocalSeconds(asWritten);
    return seconds ? static_cast<TDateTime>(*seconds) / kSecondsPerDay : 0;
}

std::string TextOf(icalcomponent* event, icalproperty_kind kind) {
    icalproperty* p = icalcomponent_get_first_property(event, kind);
    if (!p)
        return {};
    const char* text = icalvalue_get_text(icalproperty_get_value(p));
    return text ? CleanText(text) : std::string();
}

std::string UrlOf(icalcomponent* event) {
    icalproperty* p = icalcomponent_get_first_property(event, ICAL_URL_PROPERTY);
    const char* text = p ? icalproperty_get_url(p) : nullptr;
    return text ? CleanText(text) : std::string();
}

// libical splits CATEGORIES at every unescaped comma; the record holds them as one text again.
std::string CategoriesOf(icalcomponent* event) {
    std::string all;
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_CATEGORIES_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_CATEGORIES_PROPERTY)) {
        const char* text = icalproperty_get_categories(p);
        if (!text)
            continue;
        if (!all.empty())
            all += ',';
        all += text;
    }
    return CleanText(all);
}

bool IsCancelled(icalcomponent* event) {
    return icalcomponent_get_status(event) == ICAL_STATUS_CANCELLED;
}

// The calendar's fields of the record, and the event's own.
void FillTexts(icalcomponent* event, TzimVCalendarRecord& r) {
    r.stamp = DtStamp(event);
    r.summary = TextOf(event, ICAL_SUMMARY_PROPERTY);
    r.description = TextOf(event, ICAL_DESCRIPTION_PROPERTY);
    r.categories = CategoriesOf(event);
    r.location = TextOf(event, ICAL_LOCATION_PROPERTY);
    r.url = UrlOf(event);
    r.uid = TextOf(event, ICAL_UID_PROPERTY);
}

// The occurrences of one recurring event, as their starts in local seconds.
class Occurrences {
public:
    void Add(int64_t start) { starts_.insert(start); }
    // An EXDATE or RECURRENCE-ID: a date removes every occurrence of that day.
    void Remove(int64_t start, bool wholeDay) {
        if (!wholeDay) {
            starts_.erase(start);
            return;
        }
        const int64_t day = DayOf(start) * kSecondsPerDay;
        starts_.erase(starts_.lower_bound(day), starts_.lower_bound(day + kSecondsPerDay));
    }
    const std::set<int64_t>& starts() const { return starts_; }

private:
    std::set<int64_t> starts_;
};

class CalendarReader {
public:
    CalendarReader(const TICSWindow& window, const TICSEventCallback& onEvent, TICSParseResult& result)
        : onEvent_(onEvent),
          result_(result),
          firstDay_(WholeDay(window.first)),
          lastDay_(WholeDay(window.last)),
          lastEncodableDay_(LastEncodableDay()) {}

    void Calendar(CalendarText& text) {
        const Component calendar = Parse(text.head);
        if (!calendar)
            return;
        if (icalproperty* producer = icalcomponent_get_first_property(calendar.get(), ICAL_PRODID_PROPERTY)) {
            if (const char* p = icalproperty_get_prodid(producer))
                calendar_.producer = CleanText(p);
        }
        if (icalproperty* version = icalcomponent_get_first_property(calendar.get(), ICAL_VERSION_PROPERTY)) {
            if (const char* v = icalproperty_get_version(version))
                calendar_.version = CleanText(v);
        }

        // The instances that replace occurrences of a recurring event, by the UID they share.
        std::unordered_set<std::string> recurringUids;
        std::unordered_map<std::string, std::vector<const EventText*>> overrides;
        for (const EventText& e : text.events) {
            if (e.recurs && !e.overrides)
                recurringUids.insert(e.uid);
        }
        for (const EventText& e : text.events) {
            if (e.overrides && recurringUids.contains(e.uid))
                overrides[e.uid].push_back(&e);
        }
        for (const EventText& e : text.events) {
            if (e.overrides && recurringUids.contains(e.uid))
                continue;  // comes with its recurring event
            EventInCalendar event(calendar.get(), e.text);
            if (!event.get()) {
                ++result_.unreadable;
                continue;
            }
            if (e.recurs && !e.overrides) {
                const auto found = overrides.find(e.uid);
                Recurring(calendar.get(), event.get(),
                          found == overrides.end() ? std::vector<const EventText*>{} : found->second);
            } else {
                Single(event.get());
            }
        }
    }

private:
    std::optional<Span> ReadableSpan(icalcomponent* event) {
        if (HasUnreadableValue(event))
            return std::nullopt;
        std::optional<Span> span = ReadSpan(event);
        if (span && span->lastDay() > lastEncodableDay_)
            return std::nullopt;
        return span;
    }

    // The span of an event to take: none for an unreadable one (counted) or a cancelled one.
    std::optional<Span> SpanToTake(icalcomponent* event) {
        const std::optional<Span> span = ReadableSpan(event);
        if (!span)
            ++result_.unreadable;
        if (!span || IsCancelled(event))
            return std::nullopt;
        return span;
    }

    void Single(icalcomponent* event) {
        const std::optional<Span> span = SpanToTake(event);
        if (!span)
            return;
        TzimVCalendarRecord r = Record(event);
        Hand(r, *span);
    }

    TzimVCalendarRecord Record(icalcomponent* event) const {
        TzimVCalendarRecord r;
        r.producer = calendar_.producer;
        r.version = calendar_.version;
        r.unusualUid = calendar_.unusualUid;
        FillTexts(event, r);
        return r;
    }

    void Hand(TzimVCalendarRecord& r, const Span& span) {
        r.start = static_cast<TDateTime>(span.firstDay());
        r.end = static_cast<TDateTime>(std::max(span.lastDay(), span.firstDay()));
        ++result_.events;
        onEvent_(r);
    }

    bool Touches(const Span& span) const {
        return span.firstDay() <= lastDay_ && span.lastDay() >= firstDay_;
    }

    void Recurring(icalcomponent* calendar, icalcomponent* event,
                   const std::vector<const EventText*>& overrides) {
        const std::optional<Span> span = SpanToTake(event);
        if (!span)
            return;
        icalproperty* startProperty = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
        const icaltimetype dtstart = Zoned(icalproperty_get_dtstart(startProperty), startProperty, calendar);
        const int64_t duration = std::max<int64_t>(span->end - span->start, 0);

        Occurrences occurrences;
        occurrences.Add(span->start);  // DTSTART is always the first one
        for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY); p;
             p = icalcomponent_get_next_property(event, ICAL_RRULE_PROPERTY)) {
            if (!ExpandRule(icalproperty_get_rrule(p), dtstart, duration, occurrences)) {
                ++result_.unreadable;
                return;
            }
        }
        for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(event, ICAL_RDATE_PROPERTY)) {
            const icaldatetimeperiodtype rdate = icalproperty_get_rdate(p);
            const icaltimetype t =
                Zoned(icaltime_is_null_time(rdate.time) ? rdate.period.start : rdate.time, p, calendar);
            if (const std::optional<int64_t> s = LocalSeconds(t))
                occurrences.Add(*s);
        }
        for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(event, ICAL_EXDATE_PROPERTY)) {
            const icaltimetype t = Zoned(icalproperty_get_exdate(p), p, calendar);
            if (const std::optional<int64_t> s = LocalSeconds(t))
                occurrences.Remove(*s, t.is_date && !dtstart.is_date);
        }

        std::vector<std::pair<Span, TzimVCalendarRecord>> instances;
        for (const EventText* o : overrides) {
            EventInCalendar moved(calendar, o->text);
            if (!moved.get())
                continue;
            icalproperty* idProperty =
                icalcomponent_get_first_property(moved.get(), ICAL_RECURRENCEID_PROPERTY);
            const icaltimetype id =
                idProperty ? Zoned(icalproperty_get_recurrenceid(idProperty), idProperty, calendar)
                           : icaltime_null_time();
            const std::optional<int64_t> idSeconds = LocalSeconds(id);
            const std::optional<Span> movedSpan = ReadableSpan(moved.get());
            if (!idSeconds || !movedSpan) {
                ++result_.unreadable;
                continue;
            }
            occurrences.Remove(*idSeconds, id.is_date && !dtstart.is_date);
            if (!IsCancelled(moved.get()) && Touches(*movedSpan))
                instances.emplace_back(*movedSpan, Record(moved.get()));
        }

        const TzimVCalendarRecord master = Record(event);
        for (const int64_t start : occurrences.starts()) {
            const Span occurrence{start, start + duration};
            if (occurrence.lastDay() > lastEncodableDay_)
                break;
            if (Touches(occurrence))
                instances.emplace_back(occurrence, master);
        }
        std::stable_sort(instances.begin(), instances.end(),
                         [](const auto& a, const auto& b) { return a.first.start < b.first.start; });
        for (auto& [instanceSpan, record] : instances) {
            record.recurring = true;
            Hand(record, instanceSpan);
        }
    }

    // Adds the occurrences of one RRULE that can touch the window. False when libical cannot
    // use the rule, or when it takes more steps than allowed.
    bool ExpandRule(icalrecurrencetype rule, const icaltimetype& dtstart, int64_t duration,
                    Occurrences& out) {
        if (rule.freq == ICAL_NO_RECURRENCE)
            return false;
        std::unique_ptr<icalrecur_iterator, decltype(&icalrecur_iterator_free)> it(
            icalrecur_iterator_new(rule, dtstart), &icalrecur_iterator_free);
        if (!it)
            return false;
        // Jump close to the window: the occurrences before it cannot touch it. Not with COUNT,
        // which counts from DTSTART. Two days of room for the zones.
        const int64_t jumpDay = firstDay_ - duration / kSecondsPerDay - 2;
        const std::optional<int64_t> dtstartSeconds = LocalSeconds(dtstart);
        if (rule.count == 0 && dtstartSeconds && jumpDay > DayOf(*dtstartSeconds)) {
            int y, m, d;
            DecodeDate(static_cast<TDateTime>(jumpDay), y, m, d);
            icaltimetype from = dtstart;
            from.year = y;
            from.month = m;
            from.day = d;
            if (!from.is_date)
                from.hour = from.minute = from.second = 0;
            icalrecur_iterator_set_start(it.get(), from);
        }
        for (int steps = 0;; ++steps) {
            if (steps >= kMaxStepsPerEvent || ++stepsInFile_ > kMaxStepsPerFile)
                return false;
            icaltimetype next = icalrecur_iterator_next(it.get());
            if (icaltime_is_null_time(next))
                return true;
            next.zone = dtstart.is_date ? nullptr : dtstart.zone;
            const std::optional<int64_t> start = LocalSeconds(next);
            if (!start || DayOf(*start) > lastDay_ + 1 || DayOf(*start) > lastEncodableDay_)
                return true;
            out.Add(*start);
        }
    }

    const TICSEventCallback& onEvent_;
    TICSParseResult& result_;
    const int64_t firstDay_;
    const int64_t lastDay_;
    const int lastEncodableDay_;
    int64_t stepsInFile_ = 0;
    TzimVCalendarRecord calendar_;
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

TICSParseResult ParseStream(std::istream& in, const TICSWindow& window, const TICSEventCallback& onEvent) {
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
    // Errors of libical are its return values here, never a reason to end the program.
    icalerror_set_errors_are_fatal(0);
    CalendarReader reader(window, onEvent, result);
    Framer framer([&reader](CalendarText& calendar) { reader.Calendar(calendar); });
    first = true;
    // The five bytes Windows-1252 leaves undefined keep their C1 code, which becomes a blank
    // like every control character.
    while (NextLine(in, line, first)) {
        if (utf8)
            framer.PhysicalLine(line);
        else
            framer.PhysicalLine(Cp1252ToUtf8(line));
    }
    framer.EndOfFile();
    result.calendarFound = framer.calendarFound();
    return result;
}

}  // namespace

std::string ICSText(std::string_view value) {
    std::string unescaped;
    unescaped.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        const char next = i + 1 < value.size() ? value[i + 1] : '\0';
        if (c == '\\' && (next == ',' || next == ';' || next == '\\')) {
            unescaped += next;
            ++i;
        } else if (c == '\\' && (next == 'n' || next == 'N')) {
            unescaped += ' ';
            ++i;
        } else {
            unescaped += c;
        }
    }
    return CleanText(unescaped);
}

TICSParseResult ParseICSText(std::string_view bytes, const TICSWindow& window,
                             const TICSEventCallback& onEvent) {
    std::istringstream in{std::string(bytes)};
    return ParseStream(in, window, onEvent);
}

TICSParseResult ParseICSFile(const std::string& fileName, const TICSWindow& window,
                             const TICSEventCallback& onEvent) {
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
    return ParseStream(in, window, onEvent);
}

}  // namespace zim
