#pragma once
// The copy of the editor's unsaved changes beside the program settings. A session can end
// without the window getting a chance to save (the display connection lost, a crash, a kill
// that cannot be caught); the editor writes this copy after each change and removes it after
// each save, and the next start offers what a lost session left. It holds what the editor
// holds (rows and option keys) and what it had loaded, so that it can be merged into the data
// file as it is by then, as a save would merge it.

#include <cstdint>
#include <optional>
#include <string>

#include "core/data_merge.h"

namespace zim {

struct TRecoveryCopy {
    std::string dataFile;      // the data file the changes belong to
    std::int64_t written = 0;  // seconds since 1970
    TDataFileBase base;
    TEntryLines lines;
    TKeyValues options;  // section "Standard" as the editor writes it
};

// Beside the program-settings file: its name with ".ungesichert.ini" instead of ".ini".
std::string RecoveryCopyPath();
// Atomically; false when it could not be written.
bool WriteRecoveryCopy(const TRecoveryCopy& copy);
// Nothing when there is no copy or it names no data file.
std::optional<TRecoveryCopy> ReadRecoveryCopy();
void RemoveRecoveryCopy();

}  // namespace zim
