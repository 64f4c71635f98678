/*
 * Fixtures and helpers for tests that run in a temporary home. TempHome owns a TempHomeFolder made
 * in SetUp and reads and writes files there. FakeDesktopHome builds on it: it clears every
 * variable the desktop detection reads, limits PATH to a folder of symlinked fake tools, and sends
 * tool calls and GSettings writes to one log. RunOnSmallDisk runs code in a forked child that sees
 * a size-limited tmpfs and returns only the text that code produced.
 */
#include "support/test_support.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include "platform/folders.h"
#include "platform/ini_file.h"

namespace fs = std::filesystem;

namespace zim::test {

namespace {

// Everything the desktop detection reads, and PATH, where it looks for the tools.
const char* const kDesktopVariables[] = {"XDG_CURRENT_DESKTOP",
                                         "XDG_SESSION_DESKTOP",
                                         "DESKTOP_SESSION",
                                         "KDE_FULL_SESSION",
                                         "SWAYSOCK",
                                         "HYPRLAND_INSTANCE_SIGNATURE",
                                         "WAYLAND_DISPLAY",
                                         "DISPLAY",
                                         "DBUS_SESSION_BUS_ADDRESS",
                                         "GIO_EXTRA_MODULES",
                                         "GSETTINGS_BACKEND",
                                         "GSETTINGS_SCHEMA_DIR",
                                         "ZIMTEST_SETTINGS_LOG",
                                         "PATH"};

}  // namespace

void TempHome::SetUp() {
    // If the folder cannot be made, the test fails here, SetUp returns and root_ stays empty.
    ASSERT_NO_THROW(home_.emplace());
    root_ = home_->root();
}

// Missing parent folders are created first, and an existing file is overwritten.
void TempHome::writeFile(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A file that cannot be opened reads as an empty string.
std::string TempHome::readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool TempHome::fileExists(const std::string& path) {
    return fs::exists(path);
}

// A missing folder gives an empty list, because the error goes into ec. The names are sorted so
// that tests can compare them with a fixed list.
std::vector<std::string> TempHome::FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void FakeDesktopHome::SetUp() {
    TempHome::SetUp();
    // Every desktop variable is unset through environment_ before anything is set, so environment_
    // has recorded all of them before the plain setenv calls in useLoggingSettings change some
    // again.
    for (const char* name : kDesktopVariables)
        environment_.unset(name);
    fs::create_directories(binFolder());
    // PATH holds only the bin folder, so the code under test finds no tool except the fakes.
    environment_.set("PATH", binFolder());
    // What the fake tools (tests/support/tools) need to know.
    environment_.set("ZIMTEST_TOOLS", ZIMTEST_TOOLS);
    environment_.set("ZIMTEST_TOOL_LOG", toolLog());
    environment_.set("ZIMTEST_HOME", root());
    // GIO picks its settings backend once per process: every fake desktop takes the logging one.
    useLoggingSettings();
}

// Drops only the variables that name a desktop, for example DISPLAY or SWAYSOCK. PATH and the
// GIO_, GSETTINGS_ and ZIMTEST_ variables stay, so the fake tools and the logging backend keep
// working.
void FakeDesktopHome::clearDesktop() {
    for (const char* name : kDesktopVariables) {
        const std::string_view n(name);
        if (n != "PATH" && !n.starts_with("GIO_") && !n.starts_with("GSETTINGS_") &&
            !n.starts_with("ZIMTEST_"))
            unsetenv(name);
    }
}

void FakeDesktopHome::fakeTool(const std::string& name, const std::string& behaviour) const {
    const std::string path = toolPath(name);
    std::error_code ec;
    // Any earlier link for the same name is removed first; a missing one is not an error.
    fs::remove(path, ec);
    fs::create_symlink(std::string(ZIMTEST_TOOLS) + "/" + behaviour, path);
}

// For example, name "gsettings" writes root() + "gsettings.out".
void FakeDesktopHome::toolReport(const std::string& name, const std::string& text) const {
    writeFile(root() + name + ".out", text);
}

void FakeDesktopHome::fakeGnomeDesktop() const {
    setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);
    useLoggingSettings();
}

// ZIMTEST_SETTINGS_LOG names the same file as ZIMTEST_TOOL_LOG, so tool calls and settings writes
// appear in one log, in the order they happened.
void FakeDesktopHome::useLoggingSettings() const {
    setenv("GIO_EXTRA_MODULES", ZIMTEST_GIO_MODULES, 1);
    setenv("GSETTINGS_BACKEND", "zimtest-log", 1);
    setenv("GSETTINGS_SCHEMA_DIR", ZIMTEST_SCHEMAS, 1);
    setenv("ZIMTEST_SETTINGS_LOG", toolLog().c_str(), 1);
}

// A log that does not exist yet gives an empty list.
std::vector<std::string> FakeDesktopHome::toolCalls() const {
    return SplitLines(readFile(toolLog()));
}

std::string FakeDesktopHome::registry(const char* value) {
    const IniFile ini(UserConfigFolder() + "zimWandblatt/registry.ini");
    return ini.readString("Control Panel\\Desktop", value, "<none>");
}

// Line ends are dropped, and no empty line is added after a final newline: "a\n\nb\n" gives "a",
// "" and "b", and "" gives no lines.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

namespace {

// Gives the calling process a mount namespace of its own, inside a user namespace when it is
// not root; false where the system allows neither.
bool OwnMountNamespace() {
    if (::unshare(CLONE_NEWNS) != 0) {
        const uid_t uid = ::geteuid();
        // Read before the second unshare, because inside the new user namespace they are unmapped
        // until the maps are written.
        const gid_t gid = ::getegid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return false;
        // The kernel lets an unprivileged process write gid_map only after setgroups is denied.
        std::ofstream("/proc/self/setgroups") << "deny";
        // Maps root inside the namespace to the caller, for example "0 1000 1" for user 1000.
        std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
        std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
    }
    // Making every mount private keeps the tmpfs mounted later from reaching the parent's
    // namespace.
    return ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

}  // namespace

// Returns nullopt if the pipe or the fork fails, if the child cannot get a namespace or mount the
// tmpfs, or if it ends in any other way than exit code 0. size is passed on as the tmpfs option,
// for example "1M" becomes "size=1M".
std::optional<std::string> RunOnSmallDisk(const std::string& folder, const std::string& size,
                                          const std::function<std::string()>& body) {
    int channel[2];
    if (::pipe(channel) != 0)
        return std::nullopt;
    constexpr int kNoNamespace = 77;
    const pid_t child = ::fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0) {
        ::close(channel[0]);
        if (!OwnMountNamespace() ||
            ::mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + size).c_str()) != 0)
            _exit(kNoNamespace);
        // body runs in the child, so nothing it changes in memory reaches the caller; only the
        // string it returns does.
        const std::string report = body();
        [[maybe_unused]] const auto n = ::write(channel[1], report.data(), report.size());
        // _exit ends the child without running the exit handlers and static destructors of its
        // copy of the test program.
        _exit(0);
    }
    ::close(channel[1]);
    std::string report;
    char buffer[512];
    // Reading stops at end of file, which comes once the child has exited. That needs the parent's
    // own write end to be closed first.
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<size_t>(n));
    ::close(channel[0]);
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return report;
}

}  // namespace zim::test
