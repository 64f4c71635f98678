#pragma once
// The resident mode of the display program (--bleiben): a small waiter without Qt
// (zimWandblatt_Bleiben) that draws the wallpaper, then sleeps until the next local midnight, a
// resume or a change of the system clock (a timerfd cancelled when the clock is set), a change
// of the data file, the /Termin= file or the design file of today's picture (inotify), a signal
// (signalfd) or the end of the session's display (its socket removed). It draws by running the
// one-shot display program as a child, which tells it over a pipe the date drawn and the files
// to watch. One resident waiter per user and data file.
//
// How the pieces meet:
//   zimWandblatt_Anzeigen --bleiben ...   ExecWaiter: replaced by the waiter at once
//   zimWandblatt_Bleiben PROGRAM ...      RunWaiter: runs PROGRAM ... for every drawing with
//                                         kWaiterPipeVariable and kReportedFileVariable set
//   PROGRAM (a drawing)                   display/resident_child.h: reports back, messages once

#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "platform/messages.h"

namespace zim {

// The switch that starts the resident mode.
inline constexpr const char* kSwitchBleiben = "--bleiben";

// For tests only: the file that holds the number of seconds added to the system clock. Its
// change counts as a change of the system clock, which a test cannot make.
inline constexpr const char* kTestClockFileVariable = "ZIM_TEST_CLOCK_FILE";

// Set by the waiter for a drawing: the descriptor on which the drawing writes "D <date>" and
// "W <path>" lines, and the file of the messages already shown since the last good drawing.
inline constexpr const char* kWaiterPipeVariable = "ZIM_BLEIBEN_FD";
inline constexpr const char* kReportedFileVariable = "ZIM_BLEIBEN_GEMELDET";

// The waiter's file name, beside the display program in a build.
inline constexpr const char* kWaiterProgram = "zimWandblatt_Bleiben";

// The waiter's main: `program` is the display program, `parameters` its switches without
// --bleiben. Runs until SIGTERM, SIGINT, SIGHUP or the end of the session's display; a second
// start for the same data file draws once and ends. Returns the exit code.
int RunWaiter(const std::string& program, const std::vector<std::string>& parameters);

// The first second of the next local day after `now` (seconds since the epoch), in the time
// zone of the process; correct across changes of daylight saving time.
std::time_t NextLocalMidnight(std::time_t now);

// The lock file of the resident instance of a data file, in `runtimeFolder`.
std::string ResidentLockFile(const std::string& runtimeFolder, const std::string& dataFile);

// Passes each message on once per cause: a text already passed on since the last successful
// drawing is dropped, so that a failure that lasts does not report itself at every attempt.
// With a file the causes are kept there, so that every drawing child of one waiter shares
// them; the waiter empties it after a successful drawing. Questions are answered "Nein"
// without being asked.
class OncePerCausePresenter : public MessagePresenter {
public:
    explicit OncePerCausePresenter(MessagePresenter* target, std::string file = {});
    bool present(MessageKind kind, const std::string& text) override;
    // After a successful drawing: every cause may be reported again.
    void forgetCauses();

private:
    MessagePresenter* target_;
    std::string file_;
    std::set<std::string> reported_;
};

}  // namespace zim
