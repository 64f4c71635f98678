#pragma once
// Writing desktop settings through GSettings in this process (GIO), so that a wallpaper change
// costs one round trip to the desktop's settings service instead of a gsettings process per key.
// Private to the wallpaper layer; GLib stays out of every header.

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace zim {

enum class SettingsOutcome {
    Written,   // the service holds the values: read back after the change was synced
    Failed,    // no such schema, no writable service, or the value read back differs
    TimedOut,  // no answer within the limit: the service may still apply the change later
};

// Sets string (or enum) keys of `schema` in one delayed change and one sync, then reads
// `checkKey` back and compares it with the value given for it. Keys the installed schema does
// not have are passed over (older desktops lack some). Runs on a thread of its own so that a
// settings service that hangs costs no more than `limit`.
SettingsOutcome WriteGSettings(const std::string& schema,
                               const std::vector<std::pair<std::string, std::string>>& keys,
                               const std::string& checkKey, std::chrono::milliseconds limit);

}  // namespace zim
