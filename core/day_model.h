#pragma once
// The day model: which 28 days the calendar shows and what each of them holds. FillDay reads
// the entries from the data file (an IniFile held in memory) on every call, so a value changed
// in the file is seen by the next rendering; only the key names of the five entry sections are
// kept between days, in the module's key lists. A run that fills many days from one state of
// the file reads the entries once into DayEntries and fills every day from there.
//
// Two open points are decided here:
// - A birthday on 29 February shows on 28 February in years without 29 February (see
//   SameDayInYearOf); its age then counts from that day.
// - A cyclic entry whose interval is 0, negative or not a number falls on its first date only.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/date_list.h"
#include "core/date_time.h"
#include "core/day_record.h"
#include "core/federal_states.h"

namespace zim {

class IniFile;

// One day in a list of days, stored under its date text.
class TKalenderTagObj {
public:
    TDateTime Date = 0;
    TKalenderTagRecord Day;
};

// A list of days keyed by date text ("dd.mm.yyyy"); owns its objects.
using TKalenderTagList = std::map<std::string, std::unique_ptr<TKalenderTagObj>>;

// The key names of the five entry sections, in file order.
struct EntryKeyLists {
    std::vector<std::string> Geburtstage;
    std::vector<std::string> Termine;
    std::vector<std::string> Zyklisch;
    std::vector<std::string> Zeitraum;
    std::vector<std::string> Multi;
};

// The module's key lists and whether they still wait for their first load.
EntryKeyLists& EntryKeys();
extern bool EntryKeysStale;

// Reads the key names of "Geburtstage", "Termine", "Zyklisch", "Zeitraum" and "Multi".
void LoadEntryKeys(const IniFile& file);

// The entries of the five sections and the countdown as one reading of the file found them:
// every value split and its dates and numbers read, so that testing an entry against a day
// reads nothing again. Holds no reference to the file.
class DayEntries {
public:
    DayEntries(const IniFile& file, const EntryKeyLists& keys);

    // Appends the entries of `date` to `day` and sets its countdown, as FillDay does.
    void Fill(TKalenderTagRecord& day, TBundesLand state, TDateTime referenceDate, TDateTime date) const;

private:
    struct Birthday {
        TDateTime born;
        int month;
        int day;
        std::string text;
        std::string color;
    };
    struct Appointment {
        TDateTime date;
        std::string text;
        std::string color;
    };
    struct Cyclic {
        int first;
        int interval;
        int filter;
        std::string text;
        std::string color;
    };
    struct Period {
        TDateTime from;
        TDateTime to;
        int filter;
        std::string text;
        std::string color;
    };
    struct MultiDate {
        int filter;
        DateSet dates;
        std::string text;
        std::string color;
    };

    std::vector<Birthday> birthdays_;
    std::vector<Appointment> appointments_;
    std::vector<Cyclic> cyclic_;
    std::vector<Period> periods_;
    std::vector<MultiDate> multi_;
    TDateTime countdownTarget_ = 0;
    int countdownFilter_ = 0;
};

// Appends the entries of `date` to `day` and sets its countdown; nothing without a file.
void FillDay(const IniFile* file, TKalenderTagRecord& day, TBundesLand state, TDateTime referenceDate,
             TDateTime date, const EntryKeyLists& keys);
// FillDay with the module's key lists, the record's Date and ReferenceDate.
void FillDayFromRecord(const IniFile* file, TKalenderTagRecord& day, TBundesLand state);

// Fills `list` anew with the days from `first` to `last`, both included.
void BuildDays(const IniFile* file, TKalenderTagList* list, TBundesLand state, TDateTime referenceDate,
               TDateTime first, TDateTime last);
// Copies the day of `date` into `day`; a date not in the list empties only Texts and Colors.
void FindDay(const TKalenderTagList& list, TKalenderTagRecord& day, TDateTime date);
void FreeDays(TKalenderTagList& list);

// First day of the displayed four weeks for a reference date and display mode:
// 0 (and any unknown mode) the week of the date, 1 one week earlier, 2 like 0 but on a Monday
// still the previous week.
TDateTime DisplayWindowStart(TDateTime referenceDate, int modus);

// Appends an item to a ";"-terminated list: ";" inside becomes a blank, blanks at both ends go.
void AppendItem(std::string& list, std::string_view value);

}  // namespace zim
