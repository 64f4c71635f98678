#pragma once
// Test fixtures shared by all test programs.

#include <gtest/gtest.h>

#include <string>

namespace zim::test {

// A temporary home: HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_RUNTIME_DIR and the XDG
// documents and pictures folders point into a fresh temporary folder that is removed
// afterwards, so no test touches the real user's files or desktop.
class TempHome : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Root of the temporary folder, with a trailing "/".
    const std::string& root() const { return root_; }
    std::string documents() const { return root_ + "Dokumente/"; }
    std::string pictures() const { return root_ + "Bilder/"; }
    std::string config() const { return root_ + "config/"; }

    // Writes a file (bytes as given), creating missing folders.
    static void writeFile(const std::string& path, const std::string& bytes);
    static std::string readFile(const std::string& path);
    static bool fileExists(const std::string& path);

private:
    std::string root_;
};

}  // namespace zim::test
