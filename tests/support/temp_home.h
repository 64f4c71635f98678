#pragma once
// The temporary home of the tests and the benchmarks. It has no GoogleTest in it, so that the
// benchmark programs, which have no test framework, use the same folder layout as the tests.

#include <string>

#include "support/scoped_environment.h"

namespace zim::test {

// HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_RUNTIME_DIR and the XDG documents and pictures
// folders point into a fresh temporary folder for the lifetime of the object; the folder is
// removed afterwards and the variables get their values back, so nothing touches the real
// user's files or desktop.
class TempHomeFolder {
public:
    // Throws std::runtime_error when the folder cannot be made.
    TempHomeFolder();
    ~TempHomeFolder();
    TempHomeFolder(const TempHomeFolder&) = delete;
    TempHomeFolder& operator=(const TempHomeFolder&) = delete;

    // Root of the temporary folder, with a trailing "/".
    const std::string& root() const { return root_; }

private:
    ScopedEnvironment environment_;
    std::string root_;
};

}  // namespace zim::test
