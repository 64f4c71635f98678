// iCalendar files as the import dialog reads them, from a file, with the recurring events
// expanded over two years as the import does.

#include <cstdint>

#include "core/ics.h"
#include "fuzz_input_file.h"

namespace {

zim::fuzz::InputFile input(".ics");

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zim;
    const TICSWindow window{EncodeDate(2024, 1, 1), EncodeDate(2025, 12, 31)};
    std::size_t seen = 0;
    const TICSParseResult result =
        ParseICSFile(input.write(data, size), window, [&seen](const TzimVCalendarRecord& event) {
            fuzz::Check(event.start <= event.end, "an event ends before it starts");
            fuzz::Check(!event.recurring ||
                            (event.start <= EncodeDate(2025, 12, 31) && event.end >= EncodeDate(2024, 1, 1)),
                        "an occurrence outside the window");
            seen += event.summary.size() + event.description.size();
        });
    fuzz::Check(result.events >= 0 && result.unreadable >= 0, "negative counts");
    return 0;
}
