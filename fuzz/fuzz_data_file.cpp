// The data file as a hand-edited or damaged file may be: parsed, saved and read back (which
// must give the text that was saved), the 28 days of the calendar built from it, and the
// editor's entry lists loaded from it and written back.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/dates.h"
#include "core/day_model.h"
#include "core/entries.h"
#include "core/federal_states.h"
#include "fuzz_input_file.h"
#include "platform/ini_file.h"

namespace {

zim::fuzz::InputFile input(".ini");

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zim;
    using fuzz::Check;
    IniFile ini(input.write(data, size));

    const std::string text = ini.toText();
    ini.save();
    const IniFile again(input.path());
    Check(again.toText() == text, "a saved file reads back as it was saved");

    // The 28 days around a date that the entries of a small file may well hit.
    const TBundesLand state = StateFromCode(ini.readString("Standard", "Bundesland", ""));
    const TDateTime today = EncodeDate(2025, 3, 10);
    const TDateTime first = DisplayWindowStart(today, ini.readInteger("Standard", "Modus", 0));
    LoadEntryKeys(ini);
    TKalenderTagList days;
    BuildDays(&ini, &days, state, today, first, first + 27);
    FreeDays(days);

    // The editor's round: its lists from the file and back into it, saved.
    SaveEntries(ini, LoadEntries(ini));
    ini.save();
    return 0;
}
