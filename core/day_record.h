#pragma once
// The content of one displayed day, filled by the day model and drawn by the painter.

#include <functional>
#include <string>

#include "core/date_time.h"

namespace zim {

struct TKalenderTagRecord {
    TDateTime Date = 0;
    // The date the calendar is shown for; days before it get no countdown.
    TDateTime ReferenceDate = 0;
    // Three parallel lists, every item followed by ";": item i of each describes one entry.
    std::string Texts;
    std::string Kinds;   // "G", "T", "Y", "Z" or "M"
    std::string Colors;  // colour texts as stored
    std::string CountdownText;
};

// The day-fill callback: fills the entries and the countdown of one day record.
using TDayFill = std::function<void(TKalenderTagRecord&)>;

}  // namespace zim
