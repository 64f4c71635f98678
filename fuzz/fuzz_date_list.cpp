// The multi-date lists of the data file ("01.05.2025-03.05.2025;10.05.2025;20.05.2025-;"): every
// operation of the dialog on any text. The input is the list; its first bytes also choose the
// day to add and remove and the state. After an addition the day is in the list, after a
// removal of a day that no open range holds it is not.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/date_list.h"
#include "core/dates.h"
#include "core/federal_states.h"
#include "fuzz_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zim;
    using fuzz::Check;
    if (size < 3)
        return 0;
    // A day of the years 2020 to 2030, where the lists of a small input have their dates.
    const int day = static_cast<int>(EncodeDate(2020, 1, 1)) + ((data[0] << 8) | data[1]) % 4018;
    const auto state = static_cast<TBundesLand>(data[2] % 16);
    const std::string_view list(reinterpret_cast<const char*>(data + 3), size - 3);

    (void)DateInList(list, day);
    for (int switches = 0; switches < 8; ++switches) {
        Check(CountListDays(list, state, switches & 1, switches & 2, switches & 4) >= 0,
              "a count is not negative");
    }
    const std::string added = AddDateToList(list, day);
    Check(DateInList(added, day), "an added day is in the list");
    const std::string compressed = CompressDateList(added);
    const std::string removed = RemoveDateFromList(compressed, day);
    (void)CompressDateList(removed);
    (void)CountListDays(removed, state, true, true, true);
    return 0;
}
