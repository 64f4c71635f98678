// iCalendar files as the import dialog reads them, from a file.

#include <cstdint>

#include "core/ics.h"
#include "fuzz_input_file.h"

namespace {

zim::fuzz::InputFile input(".ics");

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zim;
    std::size_t seen = 0;
    ParseICSFile(input.write(data, size), [&seen](const TzimVCalendarRecord& event) {
        seen += event.summary.size() + event.description.size();
    });
    return 0;
}
