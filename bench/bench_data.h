#pragma once
// Data files for the benchmarks: a given number of entries spread evenly over the five kinds,
// written as the editor stores them, with dates spread over several years around a reference
// date and a countdown ten years ahead. The same count always gives the same file.

#include <string>
#include <utility>
#include <vector>

#include "core/date_time.h"

namespace zim::bench {

struct BenchDataOptions {
    int entries = 0;
    // The date the calendar is shown for; entries lie from five years before to five after.
    TDateTime reference = 0;
    std::string bundesland = "BY";
    // The intervals of the cyclic entries, in days; 0: a mix of weekly to yearly ones. A range
    // of 2 to 60 puts about 150 entries on every day at 10,000 entries.
    int cycleDaysMin = 0;
    int cycleDaysMax = 0;
    // Further keys of section "Standard" (size, picture, output kind and folder).
    std::vector<std::pair<std::string, std::string>> standard;
};

// The fixed reference date of all benchmarks: Monday, 11.03.2024.
TDateTime BenchReferenceDate();

// The file's text, CRLF line ends, UTF-8.
std::string BenchDataText(const BenchDataOptions& options);

// Writes the text to `path`; throws std::runtime_error when that fails.
void WriteBenchDataFile(const std::string& path, const BenchDataOptions& options);

// A fresh folder under the system's temporary folder, with a trailing "/".
std::string MakeTempFolder(const std::string& prefix);
void RemoveFolder(const std::string& folder);

}  // namespace zim::bench
