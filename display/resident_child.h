#pragma once
// The display program's side of the resident mode (display/resident.h): --bleiben hands the
// process over to the waiter, and a drawing the waiter started reports back to it.

#include <optional>

namespace zim {

// With --bleiben among the arguments: replaces this process by the waiter, which runs this
// program for its drawings. Returns only when the waiter cannot be started (the exit code);
// nothing without the switch.
std::optional<int> ExecWaiterIfResident(int argc, char** argv);

// This run is a drawing of the waiter.
bool StartedByWaiter();

// The drawing: RunDisplay with each message shown once per cause among the waiter's drawings,
// then the data file, the date drawn and the files to watch written to the waiter.
int RunDisplayForWaiter();

}  // namespace zim
