#pragma once
// Test fixtures shared by all test programs.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/messages.h"
#include "support/scoped_environment.h"
#include "support/temp_home.h"

namespace zim::test {

// A test in a temporary home (support/temp_home.h) made for each test and removed after it.
// The folder goes with the fixture object, after the members of a derived fixture, which may
// still write into it as they put their state back.
class TempHome : public ::testing::Test {
protected:
    void SetUp() override;

    // Root of the temporary folder, with a trailing "/".
    const std::string& root() const { return root_; }
    std::string documents() const { return root_ + "Dokumente/"; }
    std::string pictures() const { return root_ + "Bilder/"; }
    std::string config() const { return root_ + "config/"; }

    // Writes a file (bytes as given), creating missing folders.
    static void writeFile(const std::string& path, const std::string& bytes);
    static std::string readFile(const std::string& path);
    static bool fileExists(const std::string& path);
    // Names of the entries of a folder, sorted; none for a missing folder.
    static std::vector<std::string> FilesIn(const std::string& folder);

private:
    std::optional<TempHomeFolder> home_;
    std::string root_;
};

// A temporary home on a desktop of the test's own making: every variable by which the
// wallpaper layer recognises a desktop is cleared (and restored afterwards), and PATH holds
// only a fresh bin folder, so the only desktop tools found are the fakes put there.
class FakeDesktopHome : public TempHome {
protected:
    void SetUp() override;

    // The bin folder on PATH, without a trailing "/".
    std::string binFolder() const { return root() + "bin"; }
    std::string toolPath(const std::string& name) const { return binFolder() + "/" + name; }
    // The log of the fake tools; it does not exist before the first call.
    std::string toolLog() const { return root() + "tools.log"; }

    // Puts a tool on PATH that appends "name|arg|arg..." to the log and then behaves as the
    // script `behaviour` of tests/support/tools says: "logging" (succeeds), "failing",
    // "hanging", "staying" (a background client), "printing" (prints its toolReport),
    // "refusing-preload", "signal-mask", "xfconf-query".
    void fakeTool(const std::string& name, const std::string& behaviour = "logging") const;
    // What a "printing" tool (and the fake xfconf-query's listing) prints.
    void toolReport(const std::string& name, const std::string& text) const;
    // Clears the desktop variables again; PATH stays on the bin folder.
    static void clearDesktop();
    // A GNOME desktop whose GSettings (support/gsettings_log_backend.cpp) logs every key
    // written as "gsettings|set|schema|key|value" and keeps the values in the process.
    void fakeGnomeDesktop() const;
    // That GSettings backend alone, with the schemas of Cinnamon and MATE beside GNOME's.
    void useLoggingSettings() const;
    // The logged calls, one "name|arg|arg..." each, in the order they were made.
    std::vector<std::string> toolCalls() const;

    // A value of the wallpaper's registry (section "Control Panel\Desktop"), "<none>" when
    // it was never written.
    static std::string registry(const char* value);

private:
    ScopedEnvironment environment_;
};

// Records the messages of the core instead of showing them; every question gets "Nein".
class RecordingPresenter : public MessagePresenter {
public:
    struct Message {
        MessageKind kind;
        std::string text;
    };
    bool present(MessageKind kind, const std::string& text) override {
        messages.push_back({kind, text});
        return false;
    }
    std::vector<Message> messages;
};

// The lines of a text, without their line ends.
std::vector<std::string> SplitLines(const std::string& text);

// Runs `body` in a child process that has a tmpfs of `size` ("64k") on `folder` in a mount
// namespace of its own (inside a user namespace when it is not root): a small disk to fill,
// gone with the child. Returns what `body` returned; nothing where the system allows no mount
// namespace.
std::optional<std::string> RunOnSmallDisk(const std::string& folder, const std::string& size,
                                          const std::function<std::string()>& body);

}  // namespace zim::test
