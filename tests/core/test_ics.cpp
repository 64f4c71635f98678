/*
 * Exercises ParseICSText and ParseICSFile. Both take bytes or a path, a window and a callback that
 * gets one TzimVCalendarRecord per event handed out. The returned result reports the file state,
 * how many events were handed out and how many were unreadable. Table-driven parser cases run each
 * input with LF and with CRLF under a fixed TZ, because local dates depend on the process time
 * zone. The recurrence cases check the expansion of RRULE, RDATE and EXDATE inside the window,
 * moved and cancelled instances, and zone conversion. Further tests cover record fields, ICSText
 * escapes, and missing, unreadable, hostile and very large files.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/ics.h"
#include "support/test_support.h"

namespace zim {
namespace {

// Sets TZ for the lifetime of the object. POSIX rule strings keep the tests free of the
// machine's time zone database.
class ScopedTimeZone {
public:
    // Saves any existing TZ, then sets the new one. tzset makes the C library reread the variable.
    // A null zone leaves TZ as it is, but it is still restored on destruction.
    explicit ScopedTimeZone(const char* tz) {
        if (const char* old = std::getenv("TZ"))
            saved_ = old;
        if (tz)
            setenv("TZ", tz, 1);
        tzset();
    }
    // Restores or removes TZ and calls tzset again, otherwise later tests would keep converting in
    // this test's zone.
    ~ScopedTimeZone() {
        if (saved_)
            setenv("TZ", saved_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Empty when TZ was unset, which differs from TZ set to an empty string.
    std::optional<std::string> saved_;
};

// POSIX rule strings give the offset west of UTC, so "-1" is one hour east. Here CET has summer
// time from the last Sunday of March to the last Sunday of October (ending at 3:00); New York is
// five hours west, with summer time from the second Sunday of March to the first Sunday of
// November.
constexpr const char* kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";
constexpr const char* kNewYork = "EST5EDT,M3.2.0,M11.1.0";

// The VERSION and PRODID written here reappear as each record's version and producer.
std::string Calendar(const std::string& body) {
    return "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//zimWandblatt Test//DE\n" + body + "END:VCALENDAR\n";
}

std::string Event(const std::string& properties) {
    return "BEGIN:VEVENT\n" + properties + "END:VEVENT\n";
}

// Puts a CR before every LF so each case is also fed with CRLF line ends.
std::string WithCrlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// "first-last summary" of every event handed out.
struct Parsed {
    // records keeps the full records for tests that check fields other than dates and summary.
    TICSParseResult result;
    std::vector<std::string> events;
    std::vector<TzimVCalendarRecord> records;
};

// Wide enough for every recurring event of the parser cases.
const TICSWindow kWideWindow{EncodeDate(1990, 1, 1), EncodeDate(2040, 12, 31)};

// Collects each event handed to the callback as a formatted string and as a full record.
Parsed Parse(const std::string& bytes, const TICSWindow& window = kWideWindow) {
    Parsed p;
    p.result = ParseICSText(bytes, window, [&](const TzimVCalendarRecord& e) {
        p.events.push_back(DateToText(e.start) + "-" + DateToText(e.end) + " " + e.summary);
        p.records.push_back(e);
    });
    return p;
}

struct ParserCase {
    const char* name;
    std::string ics;
    std::vector<std::string> events;
    // unreadable is the expected count of skipped events; a null tz runs the case in kBerlin.
    int unreadable = 0;
    const char* tz = nullptr;
};

// Lets gtest print the case name instead of the whole ICS text.
void PrintTo(const ParserCase& c, std::ostream* os) {
    *os << c.name;
}

// Worked cases. An exclusive DTEND of 20150822 ends on 21.08. P2W from 1 January ends on 14.01,
// and DTEND wins over DURATION. An end at exactly midnight belongs to the day before, but one
// second later it belongs to the next day. Under kNewYork, 23:30 Berlin on 15.01 is 17:30 there,
// and 10:00 Tokyo on 16.01 is 20:00 there on 15.01. In the file's own zone at +10:00, 08:00 on
// 16.01 is 23:00 Berlin on 15.01 while 12:00 stays on 16.01. An unknown TZID is read as floating
// time.
std::vector<ParserCase> AllParserCases() {
    // Text cases. \, and \; and a raw ';' all become ',' while \n and \N become a blank. An
    // unknown escape such as \x stays, and outer blanks go. Bytes that are not UTF-8 are read as
    // Windows-1252, where a byte with no character becomes a blank. Unfolding removes exactly one
    // leading blank or tab, so two blanks leave one. The eleven unreadable events are each skipped
    // and counted, but a bad DTSTAMP is not. Events outside a VCALENDAR or without END are
    // dropped. A colon inside an unclosed quoted parameter does not end the property name.
    return {
        // Days of whole-day events: DTEND is the day after the last one.
        {"no DTEND is one day",
         Calendar(Event("DTSTART;VALUE=DATE:20101224\nSUMMARY:Heiligabend\n")),
         {"24.12.2010-24.12.2010 Heiligabend"}},
        {"DTEND the next day is one day",
         Calendar(Event("DTSTART;VALUE=DATE:20101224\nDTEND;VALUE=DATE:20101225\nSUMMARY:Heiligabend\n")),
         {"24.12.2010-24.12.2010 Heiligabend"}},
        {"DTEND is exclusive",
         Calendar(Event("DTSTART;VALUE=DATE:20150713\nDTEND;VALUE=DATE:20150822\nSUMMARY:Sommerferien\n") +
                  Event("DTSTART;VALUE=DATE:20100701\nDTEND;VALUE=DATE:20100814\nSUMMARY:Ferien\n")),
         {"13.07.2015-21.08.2015 Sommerferien", "01.07.2010-13.08.2010 Ferien"}},
        {"DTEND before DTSTART ends on the start",
         Calendar(Event("DTSTART;VALUE=DATE:20240110\nDTEND;VALUE=DATE:20240105\nSUMMARY:X\n")),
         {"10.01.2024-10.01.2024 X"}},
        {"DURATION in days and weeks, DTEND wins over it",
         Calendar(Event("DTSTART;VALUE=DATE:20240101\nDURATION:P3D\nSUMMARY:A\n") +
                  Event("DTSTART;VALUE=DATE:20240101\nDURATION:P2W\nSUMMARY:B\n") +
                  Event("DTSTART;VALUE=DATE:20240101\nDURATION:P1D\nSUMMARY:C\n") +
                  Event("DTSTART;VALUE=DATE:20240101\nDTEND;VALUE=DATE:20240103\nDURATION:P9D\nSUMMARY:D\n")),
         {"01.01.2024-03.01.2024 A", "01.01.2024-14.01.2024 B", "01.01.2024-01.01.2024 C",
          "01.01.2024-02.01.2024 D"}},
        {"DURATION with a time of day crosses midnight",
         Calendar(Event("DTSTART:20240101T230000\nDURATION:PT1H30M\nSUMMARY:A\n") +
                  Event("DTSTART:20240101T220000\nDURATION:PT2H\nSUMMARY:B\n") +
                  Event("DTSTART:20240101T100000\nDURATION:P1DT2H\nSUMMARY:C\n")),
         {"01.01.2024-02.01.2024 A", "01.01.2024-01.01.2024 B", "01.01.2024-02.01.2024 C"}},

        // Times of day.
        {"floating times give their dates",
         Calendar(Event("DTSTART:20240115T090000\nDTEND:20240115T100000\nSUMMARY:Besprechung\n") +
                  Event("DTSTART:20240115T090000\nDTEND:20240117T100000\nSUMMARY:Tagung\n")),
         {"15.01.2024-15.01.2024 Besprechung", "15.01.2024-17.01.2024 Tagung"}},
        {"an end at midnight belongs to the day before",
         Calendar(Event("DTSTART:20240115T080000\nDTEND:20240116T000000\nSUMMARY:A\n") +
                  Event("DTSTART:20240115T000000\nDTEND:20240117T000000\nSUMMARY:B\n") +
                  Event("DTSTART:20240115T000000\nDTEND:20240115T000000\nSUMMARY:C\n") +
                  Event("DTSTART:20240115T080000\nDTEND:20240116T000001\nSUMMARY:D\n")),
         {"15.01.2024-15.01.2024 A", "15.01.2024-16.01.2024 B", "15.01.2024-15.01.2024 C",
          "15.01.2024-16.01.2024 D"}},
        {"TZID times from the zone database become local dates",
         Calendar(Event("DTSTART;TZID=Europe/Berlin:20240115T233000\n"
                        "DTEND;TZID=Europe/Berlin:20240116T003000\nSUMMARY:Spät\n") +
                  Event("DTSTART;TZID=Asia/Tokyo:20240116T100000\nSUMMARY:Tokio\n")),
         {"15.01.2024-15.01.2024 Spät", "15.01.2024-15.01.2024 Tokio"},
         0,
         kNewYork},
        {"a TZID of the file's own VTIMEZONE",
         Calendar("BEGIN:VTIMEZONE\nTZID:Eigene Zone\nBEGIN:STANDARD\nDTSTART:19700101T000000\n"
                  "TZOFFSETFROM:+1000\nTZOFFSETTO:+1000\nEND:STANDARD\nEND:VTIMEZONE\n" +
                  Event("DTSTART;TZID=Eigene Zone:20240116T080000\nSUMMARY:A\n") +
                  Event("DTSTART;TZID=\"Eigene Zone\":20240116T120000\nSUMMARY:B\n") +
                  Event("DTSTART;TZID=Unbekannt/Nirgends:20240116T080000\nSUMMARY:C\n")),
         {"15.01.2024-15.01.2024 A", "16.01.2024-16.01.2024 B", "16.01.2024-16.01.2024 C"},
         0,
         kBerlin},
        {"UTC times become local dates in Berlin",
         Calendar(Event("DTSTART:20240115T233000Z\nDTEND:20240116T003000Z\nSUMMARY:Winter\n") +
                  Event("DTSTART:20240630T223000Z\nSUMMARY:Sommerzeit\n") +
                  Event("DTSTART:20240115T220000Z\nDTEND:20240116T230000Z\nSUMMARY:Mitternacht\n")),
         {"16.01.2024-16.01.2024 Winter", "01.07.2024-01.07.2024 Sommerzeit",
          "15.01.2024-16.01.2024 Mitternacht"},
         0,
         kBerlin},
        {"UTC times become local dates in New York",
         Calendar(Event("DTSTART:20240101T030000Z\nDTEND:20240101T060000Z\nSUMMARY:Silvester\n") +
                  Event("DTSTART:20240101T030000z\nSUMMARY:klein\n")),
         {"31.12.2023-01.01.2024 Silvester", "31.12.2023-31.12.2023 klein"},
         0,
         kNewYork},

        // Property names with parameters, in any case.
        {"parameters and case of property names",
         Calendar(Event("dtstart;value=date:20240301\nDtEnd;VALUE=DATE:20240303\nSUMMARY;LANGUAGE=de:A\n") +
                  Event("DTSTART;VALUE=DATE-TIME;TZID=\"Europe/Berlin:alt\":20240305T100000\n"
                        "SUMMARY;ALTREP=\"cid:x;y\":B\n") +
                  Event("DTSTART:20240307\nSUMMARY:C\n") + Event("DTSTART : 20240309 \nSUMMARY:D\n")),
         {"01.03.2024-02.03.2024 A", "05.03.2024-05.03.2024 B", "07.03.2024-07.03.2024 C",
          "09.03.2024-09.03.2024 D"}},
        {"BEGIN and END in any case and with blanks",
         Calendar("begin:vevent\nDTSTART;VALUE=DATE:20240401\nSUMMARY:A\nEnd:VEvent  \n"),
         {"01.04.2024-01.04.2024 A"}},

        // Only the event's own properties.
        {"a VTIMEZONE touches no event",
         Calendar("BEGIN:VTIMEZONE\nTZID:Europe/Berlin\nBEGIN:STANDARD\nDTSTART:19701025T030000\n"
                  "TZOFFSETFROM:+0200\nTZOFFSETTO:+0100\nEND:STANDARD\nBEGIN:DAYLIGHT\n"
                  "DTSTART:19700329T020000\nTZOFFSETFROM:+0100\nTZOFFSETTO:+0200\nEND:DAYLIGHT\n"
                  "END:VTIMEZONE\n" +
                  Event("DTSTART;TZID=Europe/Berlin:20240501T100000\nSUMMARY:Maifeier\n")),
         {"01.05.2024-01.05.2024 Maifeier"}},
        {"a VALARM touches no event",
         Calendar(Event("DTSTART;VALUE=DATE:20240501\nSUMMARY:Maifeier\nBEGIN:VALARM\nACTION:DISPLAY\n"
                        "TRIGGER:-PT15M\nSUMMARY:Alarm\nDESCRIPTION:Erinnerung\nDTSTART:19990101\n"
                        "DURATION:P5D\nEND:VALARM\nDTEND;VALUE=DATE:20240502\n")),
         {"01.05.2024-01.05.2024 Maifeier"}},
        {"properties of the calendar are no event's",
         Calendar("SUMMARY:Kalender\nDTSTART:20000101\nX-WR-CALNAME:Ferien\n" +
                  Event("DTSTART;VALUE=DATE:20240601\n")),
         {"01.06.2024-01.06.2024 "}},
        {"each event starts empty",
         Calendar(Event("DTSTART;VALUE=DATE:20240601\nSUMMARY:erster\nDESCRIPTION:lang\n") +
                  Event("DTSTART;VALUE=DATE:20240602\n")),
         {"01.06.2024-01.06.2024 erster", "02.06.2024-02.06.2024 "}},

        // Unfolding: exactly one blank or tab goes.
        {"folded lines",
         Calendar(Event("DTSTART;VALUE=DATE:20240701\nSUMMARY:Sommer\n ferien\n") +
                  Event("DTSTART;VALUE=DATE:20240702\nSUMMARY:Sommer\n  ferien\n") +
                  Event("DTSTART;VALUE=DATE:20240703\nSUMMARY:Winter\n\tferien\n") +
                  Event("DTST\n ART;VALUE=DA\n TE:2024\n 0704\nSUMMARY:ge\n fal\n tet\n")),
         {"01.07.2024-01.07.2024 Sommerferien", "02.07.2024-02.07.2024 Sommer ferien",
          "03.07.2024-03.07.2024 Winterferien", "04.07.2024-04.07.2024 gefaltet"}},

        // Text: escapes, UTF-8, Windows-1252, control characters, the field separator.
        {"escapes",
         Calendar(
             Event(
                 "DTSTART;VALUE=DATE:20240801\nSUMMARY:Ferien\\, Sachsen\\; 2024 \\\\ Teil\\nzwei\\Ndrei\n") +
             Event("DTSTART;VALUE=DATE:20240802\nSUMMARY:  a;b \\x\n")),
         {"01.08.2024-01.08.2024 Ferien, Sachsen, 2024 \\ Teil zwei drei", "02.08.2024-02.08.2024 a,b \\x"}},
        {"UTF-8 with and without byte order mark",
         "\xEF\xBB\xBF" + Calendar(Event("DTSTART;VALUE=DATE:20241120\nSUMMARY:Buß- und Bettag\n") +
                                   Event("DTSTART;VALUE=DATE:20241003\nSUMMARY:Tag der Deutschen Einheit "
                                         "\xE2\x80\x93 Fête\n")),
         {"20.11.2024-20.11.2024 Buß- und Bettag", "03.10.2024-03.10.2024 Tag der Deutschen Einheit – Fête"}},
        {"not UTF-8 is Windows-1252",
         Calendar(Event("DTSTART;VALUE=DATE:20241120\nSUMMARY:Bu\xDF- und Bettag \x80 \x84gr\xFCn\x93\n") +
                  Event("DTSTART;VALUE=DATE:20241121\nSUMMARY:\xC4rger \x81 Ende\n")),
         {"20.11.2024-20.11.2024 Buß- und Bettag € „grün“", "21.11.2024-21.11.2024 Ärger   Ende"}},
        {"control characters become blanks",
         Calendar(Event("DTSTART;VALUE=DATE:20240901\nSUMMARY:A\x01"
                        "B\x7F"
                        "C\xC2\x85"
                        "D\n")),
         {"01.09.2024-01.09.2024 A B C D"}},

        // Dates that cannot be read skip their event only.
        {"unreadable dates",
         Calendar(Event("DTSTART;VALUE=DATE:20241301\nSUMMARY:Monat 13\n") +
                  Event("DTSTART;VALUE=DATE:2024AB01\nSUMMARY:Buchstaben\n") +
                  Event("DTSTART;VALUE=DATE:2024011\nSUMMARY:kurz\n") +
                  Event("DTSTART;VALUE=DATE:20240230\nSUMMARY:30. Februar\n") +
                  Event("DTSTART:20240101T250000\nSUMMARY:25 Uhr\n") +
                  Event("DTSTART:20240101T100000X\nSUMMARY:Zone X\n") +
                  Event("DTSTART;VALUE=DATE:20240101\nDTEND;VALUE=DATE:20241232\nSUMMARY:Ende\n") +
                  Event("DTSTART;VALUE=DATE:20240101\nDURATION:P1X\nSUMMARY:Dauer\n") +
                  Event("DTSTART;VALUE=DATE:99991231\nDURATION:P2D\nSUMMARY:zu weit\n") +
                  Event("SUMMARY:ohne Beginn\n") + Event("DTSTART;VALUE=DATE:\nSUMMARY:leer\n") +
                  Event("DTSTART;VALUE=DATE:20241224\nSUMMARY:gut\n")),
         {"24.12.2024-24.12.2024 gut"},
         11},
        {"an unreadable DTSTAMP keeps its event",
         Calendar(Event("DTSTAMP:kaputt\nDTSTART;VALUE=DATE:20241224\nSUMMARY:gut\n")),
         {"24.12.2024-24.12.2024 gut"}},

        // Structure that is not as it should be.
        {"no calendar", "BEGIN:VEVENT\nDTSTART;VALUE=DATE:20240101\nSUMMARY:frei\nEND:VEVENT\n", {}},
        {"END:VCALENDAR without BEGIN",
         "END:VCALENDAR\n" + Calendar(Event("DTSTART;VALUE=DATE:20240101\nSUMMARY:A\n")),
         {"01.01.2024-01.01.2024 A"}},
        {"an event without END is dropped",
         Calendar("BEGIN:VEVENT\nDTSTART;VALUE=DATE:20240101\nSUMMARY:offen\n") +
             Calendar(Event("DTSTART;VALUE=DATE:20240102\nSUMMARY:B\n")) +
             "BEGIN:VCALENDAR\nBEGIN:VEVENT\nDTSTART;VALUE=DATE:20240103\nSUMMARY:Dateiende\n",
         {"02.01.2024-02.01.2024 B"}},
        {"END:VEVENT closes a VALARM without END",
         Calendar(Event("DTSTART;VALUE=DATE:20240101\nSUMMARY:A\nBEGIN:VALARM\nSUMMARY:Alarm\n") +
                  Event("DTSTART;VALUE=DATE:20240102\nSUMMARY:B\n")),
         {"01.01.2024-01.01.2024 A", "02.01.2024-02.01.2024 B"}},
        {"nested components",
         Calendar(Event("DTSTART;VALUE=DATE:20240101\n" +
                        Event("DTSTART;VALUE=DATE:19990101\nSUMMARY:innen\n") +
                        "BEGIN:X-EIGEN\nBEGIN:VCALENDAR\nSUMMARY:tief\nEND:X-EIGEN\nSUMMARY:aussen\n") +
                  "END:X-NIE-BEGONNEN\nEND:VEVENT\n" + Event("DTSTART;VALUE=DATE:20240102\nSUMMARY:B\n")),
         {"01.01.2024-01.01.2024 aussen", "02.01.2024-02.01.2024 B"}},
        {"junk lines between events",
         Calendar(Event("DTSTART;VALUE=DATE:20240101\nSUMMARY:A\n") +
                  "ohne Doppelpunkt\n:\n;;;\n\"\n\n\x01\x02\x03\n" +
                  Event("DTSTART;VALUE=DATE:20240102\nX-A;P=\"offen:SUMMARY:B\n")),
         {"01.01.2024-01.01.2024 A", "02.01.2024-02.01.2024 "}},
    };
}

class ParserCases : public ::testing::TestWithParam<ParserCase> {};

TEST_P(ParserCases, LfAndCrlfGiveTheEvents) {
    const ParserCase& c = GetParam();
    // Parser cases without a zone run in Berlin time.
    ScopedTimeZone tz(c.tz ? c.tz : kBerlin);
    // Both line ends must give the same events. The file state is Read even for text that holds no
    // calendar.
    for (const bool crlf : {false, true}) {
        SCOPED_TRACE(crlf ? "CRLF" : "LF");
        const Parsed p = Parse(crlf ? WithCrlf(c.ics) : c.ics);
        EXPECT_EQ(p.result.file, TICSFileState::Read);
        EXPECT_EQ(p.events, c.events);
        EXPECT_EQ(p.result.unreadable, c.unreadable);
        // The result's event count must equal the number of callbacks.
        EXPECT_EQ(p.result.events, static_cast<int>(c.events.size()));
    }
}

// gtest allows only letters, digits and underscores in parameter names, so every other character
// of the case name becomes '_'. Names must still be distinct after this mapping.
INSTANTIATE_TEST_SUITE_P(Ics, ParserCases, ::testing::ValuesIn(AllParserCases()),
                         [](const ::testing::TestParamInfo<ParserCase>& testInfo) {
                             std::string name;
                             for (const char c : std::string(testInfo.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// ---------------------------------------------------------------------------------------------
// Recurrence, as a table in the manner of libical's own test data: what the rule says, the
// rule with its start, the window asked for, and the days a calendar program shows. Most
// rules are the examples of RFC 5545.

struct RecurrenceCase {
    // The rule in words; PrintTo shows it instead of the ICS text.
    const char* sentence;
    std::string events;                 // VEVENTs; the series carry no SUMMARY, moved instances do
    std::vector<std::string> expected;  // "dd.mm.yyyy", "first-last" for several days, " summary"
    // Only occurrences that touch this window are handed out.
    TICSWindow window;
    // Every case below uses the Berlin default, so dates are Berlin dates.
    const char* tz = kBerlin;
};

void PrintTo(const RecurrenceCase& c, std::ostream* os) {
    *os << c.sentence;
}

// Window from 1 January of first to 31 December of last.
TICSWindow Years(int first, int last) {
    return {EncodeDate(first, 1, 1), EncodeDate(last, 12, 31)};
}

// A VTIMEZONE for New York as calendar programs export it.
const std::string kNewYorkZone =
    "BEGIN:VTIMEZONE\nTZID:America/New_York\nBEGIN:DAYLIGHT\nTZOFFSETFROM:-0500\nTZOFFSETTO:-0400\n"
    "TZNAME:EDT\nDTSTART:19700308T020000\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\nEND:DAYLIGHT\n"
    "BEGIN:STANDARD\nTZOFFSETFROM:-0400\nTZOFFSETTO:-0500\nTZNAME:EST\nDTSTART:19701101T020000\n"
    "RRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\nEND:STANDARD\nEND:VTIMEZONE\n";

std::vector<RecurrenceCase> AllRecurrenceCases() {
    // Worked cases. With WKST=MO, Tuesday 5 and Sunday 10 August 1997 share a week, and the next
    // pair falls two weeks later on the 19th and 24th. With WKST=SU, Sunday the 10th opens a
    // skipped week, giving the 17th and 19th. The EXDATE removes the DTSTART, which itself counts
    // as the first instance. 18:30 New York is 00:30 Berlin the next day in winter. Between 10
    // March (US summer time) and 31 March (European summer time) it is 23:30 the same day, hence
    // two events on 10.03.
    return {
        {"Daily for 10 occurrences",
         Event("DTSTART:19970902T090000\nRRULE:FREQ=DAILY;COUNT=10\n"),
         {"02.09.1997", "03.09.1997", "04.09.1997", "05.09.1997", "06.09.1997", "07.09.1997", "08.09.1997",
          "09.09.1997", "10.09.1997", "11.09.1997"},
         Years(1997, 1998)},
        {"Every other week on Monday, Wednesday and Friday until 24 December 1997 (September only)",
         Event("DTSTART:19970901T090000\nRRULE:FREQ=WEEKLY;INTERVAL=2;UNTIL=19971224T000000;WKST=SU;"
               "BYDAY=MO,WE,FR\n"),
         {"01.09.1997", "03.09.1997", "05.09.1997", "15.09.1997", "17.09.1997", "19.09.1997", "29.09.1997"},
         {EncodeDate(1997, 9, 1), EncodeDate(1997, 9, 30)}},
        {"Every other week on Tuesday and Sunday, the week beginning on Monday",
         Event("DTSTART:19970805T090000\nRRULE:FREQ=WEEKLY;INTERVAL=2;COUNT=4;BYDAY=TU,SU;WKST=MO\n"),
         {"05.08.1997", "10.08.1997", "19.08.1997", "24.08.1997"},
         Years(1997, 1997)},
        {"The same with the week beginning on Sunday",
         Event("DTSTART:19970805T090000\nRRULE:FREQ=WEEKLY;INTERVAL=2;COUNT=4;BYDAY=TU,SU;WKST=SU\n"),
         {"05.08.1997", "17.08.1997", "19.08.1997", "31.08.1997"},
         Years(1997, 1997)},
        {"Monthly on the second-to-last Monday for 6 months",
         Event("DTSTART:19970922T090000\nRRULE:FREQ=MONTHLY;COUNT=6;BYDAY=-2MO\n"),
         {"22.09.1997", "20.10.1997", "17.11.1997", "22.12.1997", "19.01.1998", "16.02.1998"},
         Years(1997, 1998)},
        {"Monthly on the third-to-the-last day of the month",
         Event("DTSTART:19970928T090000\nRRULE:FREQ=MONTHLY;BYMONTHDAY=-3;COUNT=3\n"),
         {"28.09.1997", "29.10.1997", "28.11.1997"},
         Years(1997, 1997)},
        {"The third instance into the month of one of Tuesday, Wednesday or Thursday",
         Event("DTSTART:19970904T090000\nRRULE:FREQ=MONTHLY;COUNT=3;BYDAY=TU,WE,TH;BYSETPOS=3\n"),
         {"04.09.1997", "07.10.1997", "06.11.1997"},
         Years(1997, 1997)},
        {"The last work day of the month",
         Event("DTSTART:19970930T090000\nRRULE:FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1;COUNT=4\n"),
         {"30.09.1997", "31.10.1997", "28.11.1997", "31.12.1997"},
         Years(1997, 1997)},
        {"Yearly in June and July for 4 occurrences",
         Event("DTSTART:19970610T090000\nRRULE:FREQ=YEARLY;COUNT=4;BYMONTH=6,7\n"),
         {"10.06.1997", "10.07.1997", "10.06.1998", "10.07.1998"},
         Years(1997, 1999)},
        {"Every 20th Monday of the year",
         Event("DTSTART:19970519T090000\nRRULE:FREQ=YEARLY;BYDAY=20MO;COUNT=3\n"),
         {"19.05.1997", "18.05.1998", "17.05.1999"},
         Years(1997, 1999)},
        {"Monday of week number 20",
         Event("DTSTART:19970512T090000\nRRULE:FREQ=YEARLY;BYWEEKNO=20;BYDAY=MO;COUNT=3\n"),
         {"12.05.1997", "11.05.1998", "17.05.1999"},
         Years(1997, 1999)},
        {"Every Friday the 13th, forever, except the start",
         Event(
             "DTSTART:19970902T090000\nEXDATE:19970902T090000\nRRULE:FREQ=MONTHLY;BYDAY=FR;BYMONTHDAY=13\n"),
         {"13.02.1998", "13.03.1998", "13.11.1998", "13.08.1999"},
         Years(1997, 1999)},
        {"A birthday forever, expanded in the window only",
         Event("DTSTART;VALUE=DATE:19700315\nRRULE:FREQ=YEARLY\n"),
         {"15.03.2024", "15.03.2025"},
         Years(2024, 2025)},
        {"29 February comes in leap years only",
         Event("DTSTART;VALUE=DATE:19960229\nRRULE:FREQ=YEARLY\n"),
         {"29.02.2024", "29.02.2028"},
         Years(2023, 2029)},
        {"Weekly until a date, which is included",
         Event("DTSTART;VALUE=DATE:20240101\nRRULE:FREQ=WEEKLY;UNTIL=20240122\n"),
         {"01.01.2024", "08.01.2024", "15.01.2024", "22.01.2024"},
         Years(2024, 2024)},
        {"Single dates and an excluded one",
         Event("DTSTART;VALUE=DATE:20240105\nRDATE;VALUE=DATE:20240110,20240120\nRRULE:FREQ=MONTHLY;COUNT=2\n"
               "EXDATE;VALUE=DATE:20240110\n"),
         {"05.01.2024", "20.01.2024", "05.02.2024"},
         Years(2024, 2024)},
        {"Several days every month; one that began before the window touches it",
         Event("DTSTART;VALUE=DATE:20231231\nDTEND;VALUE=DATE:20240103\nRRULE:FREQ=MONTHLY;COUNT=3\n"),
         {"31.12.2023-02.01.2024", "31.01.2024-02.02.2024"},
         {EncodeDate(2024, 1, 1), EncodeDate(2024, 2, 28)}},
        {"A moved instance on its new day only, a cancelled one left out",
         Event("UID:serie@test\nDTSTART;VALUE=DATE:20240101\nRRULE:FREQ=WEEKLY;COUNT=5\n") +
             Event("UID:serie@test\nRECURRENCE-ID;VALUE=DATE:20240108\nDTSTART;VALUE=DATE:20240110\n"
                   "SUMMARY:verschoben\n") +
             Event("UID:serie@test\nRECURRENCE-ID;VALUE=DATE:20240122\nDTSTART;VALUE=DATE:20240122\n"
                   "STATUS:CANCELLED\n"),
         {"01.01.2024", "10.01.2024 verschoben", "15.01.2024", "29.01.2024"},
         Years(2024, 2024)},
        {"A moved instance of a series in a zone, named by its original time",
         kNewYorkZone +
             Event("UID:nyc\nDTSTART;TZID=America/New_York:20240105T090000\nRRULE:FREQ=DAILY;COUNT=3\n") +
             Event("UID:nyc\nRECURRENCE-ID;TZID=America/New_York:20240106T090000\n"
                   "DTSTART;TZID=America/New_York:20240108T090000\nSUMMARY:verschoben\n"),
         {"05.01.2024", "07.01.2024", "08.01.2024 verschoben"},
         Years(2024, 2024)},
        {"A cancelled series is left out whole",
         Event("DTSTART;VALUE=DATE:20240101\nRRULE:FREQ=DAILY\nSTATUS:CANCELLED\n"),
         {},
         Years(2024, 2024)},
        {"18:30 in New York each day is the next day in Berlin, except between the two DST changes",
         kNewYorkZone + Event("DTSTART;TZID=America/New_York:20240308T183000\nRRULE:FREQ=DAILY;COUNT=4\n") +
             Event("DTSTART;TZID=America/New_York:20240329T183000\nRRULE:FREQ=DAILY;COUNT=3\n"),
         {"09.03.2024", "10.03.2024", "10.03.2024", "11.03.2024", "29.03.2024", "30.03.2024", "01.04.2024"},
         Years(2024, 2024)},
        {"The same from the system's zone database",
         Event("DTSTART;TZID=America/New_York:20240309T183000\nRRULE:FREQ=DAILY;COUNT=2\n"),
         {"10.03.2024", "10.03.2024"},
         Years(2024, 2024)},
        {"A floating time keeps its day over the DST change",
         Event("DTSTART:20240330T233000\nRRULE:FREQ=DAILY;COUNT=2\n"),
         {"30.03.2024", "31.03.2024"},
         Years(2024, 2024)},
    };
}

// Parameterized fixture over the recurrence table.
class RecurrenceCases : public ::testing::TestWithParam<RecurrenceCase> {};

TEST_P(RecurrenceCases, GiveTheDaysOfACalendarProgram) {
    const RecurrenceCase& c = GetParam();
    ScopedTimeZone tz(c.tz);
    std::vector<std::string> days;
    const TICSParseResult r = ParseICSText(Calendar(c.events), c.window, [&](const TzimVCalendarRecord& e) {
        // Every record from a series must carry the recurring flag, moved instances included.
        EXPECT_TRUE(e.recurring);
        std::string day = DateToText(e.start);
        // A range is shown only for multi-day instances, and a summary only when present. Series
        // carry none, so only moved instances show text.
        if (e.end != e.start)
            day += "-" + DateToText(e.end);
        if (!e.summary.empty())
            day += " " + e.summary;
        days.push_back(day);
    });
    EXPECT_EQ(days, c.expected);
    // None of these rules may count as unreadable.
    EXPECT_EQ(r.unreadable, 0);
}

// Indices name the cases, because the sentences hold many characters gtest does not allow.
INSTANTIATE_TEST_SUITE_P(Ics, RecurrenceCases, ::testing::ValuesIn(AllRecurrenceCases()),
                         [](const ::testing::TestParamInfo<RecurrenceCase>& testInfo) {
                             return "case" + std::to_string(testInfo.index);
                         });

// A single event outside the window is still handed out. A yearly series is expanded only inside
// it, so 2030 gets only 01.01.2030, and only the series is flagged as recurring.
TEST(IcsRecurrence, EventsThatDoNotRecurIgnoreTheWindow) {
    const Parsed p = Parse(Calendar(Event("DTSTART;VALUE=DATE:19990101\nSUMMARY:alt\n") +
                                    Event("DTSTART;VALUE=DATE:20240101\nRRULE:FREQ=YEARLY\nSUMMARY:neu\n")),
                           Years(2030, 2030));
    EXPECT_EQ(p.events, (std::vector<std::string>{"01.01.1999-01.01.1999 alt", "01.01.2030-01.01.2030 neu"}));
    EXPECT_FALSE(p.records.front().recurring);
}

// An unknown FREQ, a SECONDLY rule with two billion occurrences and a broken EXDATE must each make
// their event unreadable, with no partial output. That gives three, while the plain event still
// arrives.
TEST(IcsRecurrence, RulesThatCannotBeUsedOrNeverStopAreUnreadable) {
    ScopedTimeZone tz(kBerlin);
    const Parsed p =
        Parse(Calendar(Event("DTSTART;VALUE=DATE:20240101\nRRULE:FREQ=SOMETIMES\nSUMMARY:A\n") +
                       Event("DTSTART:20240101T000000\nRRULE:FREQ=SECONDLY;COUNT=2000000000\nSUMMARY:B\n") +
                       Event("DTSTART;VALUE=DATE:20240101\nRRULE:FREQ=DAILY\nEXDATE:kaputt\nSUMMARY:C\n") +
                       Event("DTSTART;VALUE=DATE:20240101\nSUMMARY:gut\n")),
              Years(2030, 2030));
    EXPECT_EQ(p.events, (std::vector<std::string>{"01.01.2024-01.01.2024 gut"}));
    EXPECT_EQ(p.result.unreadable, 3);
}

TEST(IcsRecurrence, AFileOfRulesThatNeverStopEnds) {
    // Each of them runs into the limit of its own; together they use up the file's, and the
    // good event after them still comes.
    std::string events;
    // 99,999,999 seconds is about 1157 days, so no instance starting in 1900 can reach the 2024
    // window.
    for (int i = 0; i < 40; ++i)
        events += Event("DTSTART:19000101T000000\nRRULE:FREQ=SECONDLY;COUNT=99999999\n");
    events += Event("DTSTART;VALUE=DATE:20240101\nSUMMARY:gut\n");
    const Parsed p = Parse(Calendar(events), Years(2024, 2024));
    EXPECT_EQ(p.events, (std::vector<std::string>{"01.01.2024-01.01.2024 gut"}));
    EXPECT_EQ(p.result.unreadable, 40);
}

// The first calendar has no VERSION or PRODID, so its record reports "unbekannt" for both and
// flags its UID as unusual. No ScopedTimeZone is set, and DTSTAMP's 03:20:02 is kept as
// 12002/86400 of a day after the date. A PRODID inside the event does not replace the calendar's,
// and the folded UID is joined.
TEST(IcsRecord, CalendarAndEventFields) {
    const Parsed p = Parse(
        "BEGIN:VCALENDAR\nBEGIN:VEVENT\nDTSTART;VALUE=DATE:20240101\nEND:VEVENT\nEND:VCALENDAR\n" +
        Calendar(
            Event("DTSTAMP:20161231T032002Z\nDTSTART;VALUE=DATE:20240102\nSUMMARY:S\nDESCRIPTION:D\\, d\n"
                  "CATEGORIES:Ferien\\,Schule\nLOCATION:Dresden\nURL:https://ics.tools\n"
                  "UID:abc@ferien\n .ics.tools\nPRODID:im Ereignis\n") +
            Event("DTSTART;VALUE=DATE:20240103\n")));
    ASSERT_EQ(p.records.size(), 3u);
    EXPECT_EQ(p.records[0].producer, "unbekannt");
    EXPECT_EQ(p.records[0].version, "unbekannt");
    EXPECT_TRUE(p.records[0].unusualUid);
    const TzimVCalendarRecord& e = p.records[1];
    EXPECT_EQ(e.producer, "-//zimWandblatt Test//DE");
    EXPECT_EQ(e.version, "2.0");
    EXPECT_DOUBLE_EQ(e.stamp, EncodeDate(2016, 12, 31) + (3 * 3600 + 20 * 60 + 2) / 86400.0);
    EXPECT_EQ(e.summary, "S");
    EXPECT_EQ(e.description, "D, d");
    EXPECT_EQ(e.categories, "Ferien,Schule");
    EXPECT_EQ(e.location, "Dresden");
    EXPECT_EQ(e.url, "https://ics.tools");
    EXPECT_EQ(e.uid, "abc@ferien.ics.tools");
    // Producer and version stay; the event's own fields start empty again.
    const TzimVCalendarRecord& next = p.records[2];
    EXPECT_EQ(next.producer, "-//zimWandblatt Test//DE");
    EXPECT_EQ(next.stamp, 0.0);
    EXPECT_EQ(next.summary, "");
    EXPECT_EQ(next.uid, "");
    EXPECT_EQ(next.url, "");
}

// ICSText cases: \t is no escape and stays. A trailing lone backslash stays, and an escaped
// backslash followed by n gives a literal backslash and n. A raw ';' becomes ',', a raw newline
// becomes a blank, and outer blanks, tabs and CR are trimmed.
TEST(IcsText, EscapesAndSafety) {
    const std::pair<const char*, const char*> cases[] = {
        {"a\\,b", "a,b"},   {"a\\;b", "a,b"}, {"a\\\\b", "a\\b"},      {"a\\nb", "a b"}, {"a\\Nb", "a b"},
        {"a\\tb", "a\\tb"}, {"a;b", "a,b"},   {"ende\\", "ende\\"},    {"\\\\n", "\\n"}, {"  x  ", "x"},
        {"\tx\r\n", "x"},   {"", ""},         {"Zeile\n2", "Zeile 2"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(ICSText(in), out) << in;
}

// TempHome supplies root() and writeFile for files made during the test.
class IcsFile : public test::TempHome {};

// A missing file, an empty path and a directory all report NotFound. An empty file is Read but has
// no calendar, and none of them calls the callback.
TEST_F(IcsFile, MissingDirectoryAndEmptyFiles) {
    int calls = 0;
    const auto count = [&](const TzimVCalendarRecord&) { ++calls; };
    EXPECT_EQ(ParseICSFile(root() + "fehlt.ics", kWideWindow, count).file, TICSFileState::NotFound);
    EXPECT_EQ(ParseICSFile("", kWideWindow, count).file, TICSFileState::NotFound);
    EXPECT_EQ(ParseICSFile(root(), kWideWindow, count).file, TICSFileState::NotFound);
    writeFile(root() + "leer.ics", "");
    const TICSParseResult empty = ParseICSFile(root() + "leer.ics", kWideWindow, count);
    EXPECT_EQ(empty.file, TICSFileState::Read);
    EXPECT_FALSE(empty.calendarFound);
    writeFile(root() + "geheim.ics", Calendar(Event("DTSTART;VALUE=DATE:20240101\n")));
    // With all permissions removed the file cannot be opened unless the process may read it
    // anyway.
    std::filesystem::permissions(root() + "geheim.ics", std::filesystem::perms::none);
    if (!std::ifstream(root() + "geheim.ics")) {  // root may read it anyway
        EXPECT_EQ(ParseICSFile(root() + "geheim.ics", kWideWindow, count).file, TICSFileState::NotReadable);
    }
    EXPECT_EQ(calls, 0);
}

TEST_F(IcsFile, ReadsAFileLikeThePublishedHolidayCalendars) {
    // As the published calendars look: LF, folded UIDs, extra properties, DTEND exclusive.
    writeFile(root() + "ferien.ics",
              "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:ics.tools Combinder v1.3\n"
              "BEGIN:VEVENT\nDTSTART;VALUE=DATE:20241021\nDTEND;VALUE=DATE:20241103\n"
              "SUMMARY:Herbstferien 2024 Sachsen\n"
              "UID:525ee2aa3982e1577af0a6d63210dd027b7bdd58be0e94ecb5799152e25ec0e0@ferien\n .ics.tools\n"
              "URL:https://ics.tools\nCREATED:20251101T220703Z\nLAST-MODIFIED:20251101T220703Z\n"
              "DTSTAMP:20161231T032002Z\nTRANSP:TRANSPARENT\nEND:VEVENT\n"
              "BEGIN:VEVENT\nDTSTART;VALUE=DATE:20241120\nDTEND;VALUE=DATE:20241121\n"
              "SUMMARY:Buß- und Bettag\nEND:VEVENT\nEND:VCALENDAR\n");
    // The exclusive DTEND 20241103 gives a last day of 02.11. The second event has no UID, hence
    // the trailing blank in its line.
    std::vector<std::string> events;
    const TICSParseResult r =
        ParseICSFile(root() + "ferien.ics", kWideWindow, [&](const TzimVCalendarRecord& e) {
            events.push_back(DateToText(e.start) + "-" + DateToText(e.end) + " " + e.summary + " " + e.uid);
        });
    EXPECT_EQ(r.file, TICSFileState::Read);
    EXPECT_TRUE(r.calendarFound);
    EXPECT_EQ(events, (std::vector<std::string>{
                          "21.10.2024-02.11.2024 Herbstferien 2024 Sachsen "
                          "525ee2aa3982e1577af0a6d63210dd027b7bdd58be0e94ecb5799152e25ec0e0@ferien.ics.tools",
                          "20.11.2024-20.11.2024 Buß- und Bettag "}));
}

TEST_F(IcsFile, BadInputEndsAndKeepsTheGoodEvents) {
    // A fixed seed gives the same megabyte of bytes on every run.
    std::mt19937 random(20240101);
    std::string junk(1 << 20, '\0');
    for (char& c : junk)
        c = static_cast<char>(random());
    const std::string good = Event("DTSTART;VALUE=DATE:20240101\nSUMMARY:gut\n");
    const std::string megaLine(1 << 20, 'x');
    struct Case {
        const char* name;
        std::string bytes;
        int events;
    };
    // Random bytes alone hold no calendar and give nothing. Inside a calendar, junk, a 1 MB line
    // and 100000 folded lines must not lose the events around them. 100000 unclosed BEGIN:X lines
    // wrap the good event in unknown components, so it is not handed out.
    const Case cases[] = {
        {"binary junk", junk, 0},
        {"binary junk inside a calendar", Calendar(good + "X-JUNK:" + junk + "\n" + good), 2},
        {"a line of 1 MB", Calendar(good + megaLine + "\n" + good), 2},
        {"a summary of 1 MB", Calendar(Event("DTSTART;VALUE=DATE:20240101\nSUMMARY:" + megaLine + "\n")), 1},
        {"1 MB folded over short lines",
         Calendar(Event("DTSTART;VALUE=DATE:20240101\nSUMMARY:a\n" +
                        [] {
                            std::string s;
                            for (int i = 0; i < 100000; ++i)
                                s += " 123456789\n";
                            return s;
                        }())),
         1},
        {"deep nesting", Calendar([] {
             std::string s;
             for (int i = 0; i < 100000; ++i)
                 s += "BEGIN:X\n";
             return s;
         }() + good),
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(root() + "junk.ics", c.bytes);
        int events = 0;
        const TICSParseResult r =
            ParseICSFile(root() + "junk.ics", kWideWindow, [&](const TzimVCalendarRecord& e) {
                ++events;
                // Every event handed out, even from junk, must end no earlier than it starts.
                EXPECT_LE(e.start, e.end);
            });
        EXPECT_EQ(r.file, TICSFileState::Read);
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(r.events, c.events);
    }
}

TEST_F(IcsFile, FiftyMegabytes) {
    // Half a million events of 100 bytes each; the last one still arrives.
    std::string bytes = "BEGIN:VCALENDAR\n";
    const std::string event =
        Event("DTSTART;VALUE=DATE:20240101\nDTEND;VALUE=DATE:20240103\nSUMMARY:Ereignis\n");
    // About half a million copies fit in 50 MiB; the final event after them is the one that must
    // still arrive.
    const size_t count = 50u * 1024 * 1024 / event.size();
    bytes.reserve(count * event.size() + 100);
    for (size_t i = 0; i < count; ++i)
        bytes += event;
    bytes += Event("DTSTART;VALUE=DATE:20241231\nSUMMARY:letztes\n") + "END:VCALENDAR\n";
    writeFile(root() + "gross.ics", bytes);
    // The text is on disk now and is no longer used.
    bytes.clear();
    std::string last;
    size_t events = 0;
    const TICSParseResult r =
        ParseICSFile(root() + "gross.ics", kWideWindow, [&](const TzimVCalendarRecord& e) {
            ++events;
            last = e.summary;
        });
    EXPECT_EQ(r.file, TICSFileState::Read);
    // All copies plus the final event, which must also be the last one handed out.
    EXPECT_EQ(events, count + 1);
    EXPECT_EQ(last, "letztes");
}

}  // namespace
}  // namespace zim
