#pragma once
// The resident mode of the display program (--bleiben): draws the wallpaper, then stays and
// draws it again just after every local midnight, after a resume or a change of the system
// clock, and when the data file, the /Termin= file or the design file of today's picture
// changes. One resident instance per user and data file.

#include <cstdint>
#include <ctime>
#include <set>
#include <string>

#include "platform/messages.h"

namespace zim {

// The switch that starts the resident mode.
inline constexpr const char* kSwitchBleiben = "--bleiben";

// For tests only: the file that holds the number of seconds added to the system clock. Its
// change counts as a change of the system clock, which a test cannot make.
inline constexpr const char* kTestClockFileVariable = "ZIM_TEST_CLOCK_FILE";

// Runs the resident mode until SIGTERM, SIGINT, SIGHUP or the end of the session's display.
// A second start for the same data file draws once and ends. Returns the exit code.
int RunResident();

// The first second of the next local day after `now` (seconds since the epoch), in the time
// zone of the process; correct across changes of daylight saving time.
std::time_t NextLocalMidnight(std::time_t now);

// The lock file of the resident instance of a data file, in `runtimeFolder`.
std::string ResidentLockFile(const std::string& runtimeFolder, const std::string& dataFile);

// Passes each message on once per cause: a text already passed on since the last successful
// drawing is dropped, so that a failure that lasts does not report itself at every attempt.
// Questions are answered "Nein" without being asked.
class OncePerCausePresenter : public MessagePresenter {
public:
    explicit OncePerCausePresenter(MessagePresenter* target) : target_(target) {}
    bool present(MessageKind kind, const std::string& text) override;
    // After a successful drawing: every cause may be reported again.
    void forgetCauses() { reported_.clear(); }

private:
    MessagePresenter* target_;
    std::set<std::string> reported_;
};

}  // namespace zim
