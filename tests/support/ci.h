#pragma once
// Tests that start a real component (a bus, an X server, a desktop tool) skip when it cannot be
// started on a developer's machine, but fail in CI, where scripts/install-deps.sh has installed
// it.

#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>

namespace zim::test {

// True when the CI variable is set.
inline bool RunningInCi() {
    const char* ci = std::getenv("CI");
    return ci && *ci;
}

// The path of an installed program: from PATH, else from the system's folders, since the fake
// desktop puts PATH on its own bin folder. Empty when it is not installed.
inline std::string SystemTool(const std::string& name) {
    std::string folders = "/usr/local/bin:/usr/bin:/bin";
    if (const char* path = std::getenv("PATH"))
        folders = std::string(path) + ":" + folders;
    std::istringstream in(folders);
    for (std::string folder; std::getline(in, folder, ':');) {
        const std::string candidate = folder + "/" + name;
        if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

}  // namespace zim::test
