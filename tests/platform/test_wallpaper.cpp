/*
 * Tests the wallpaper installation: DetectDesktop's reading of environment variables,
 * SplitCommandLine, and the calls InstallWallpaperFile makes to fake desktop tools, which log each
 * call as its words joined by |. Each install that reaches a desktop copies the picture under
 * alternating -a and -b names beside it, so the desktop sees a new path each time. The older copy
 * is expected to go only once the desktop has taken the new one. Tests read started PIDs from
 * pids.log, catch Plasma scripts through the sendPlasmaScript hook and read registry values from
 * an INI file.
 */
#include "platform/wallpaper.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QProcess>
#include <QUrl>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/ini_file.h"
#include "support/scoped_state.h"
#include "support/test_support.h"

namespace zim {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// ---------------------------------------------------------------------------------------
// Detection and command-line splitting

struct DetectCase {
    const char* name;
    Environment env;
    DesktopKind expected;
};

// The expected order starts with the names in XDG_CURRENT_DESKTOP, where Budgie, Deepin, Unity and
// Pantheon count as GNOME and a specific name beats GNOME. Then come XDG_SESSION_DESKTOP,
// DESKTOP_SESSION (read by its last part when it is a path), KDE_FULL_SESSION, SWAYSOCK,
// HYPRLAND_INSTANCE_SIGNATURE, WAYLAND_DISPLAY and DISPLAY. An unknown name such as i3 falls
// through to the next variable.
TEST(DetectDesktop, NamesAndVariablesInOrder) {
    const std::vector<DetectCase> cases = {
        {"nothing", {}, DesktopKind::None},
        {"ubuntu:GNOME", {{"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"}}, DesktopKind::Gnome},
        {"KDE", {{"XDG_CURRENT_DESKTOP", "KDE"}}, DesktopKind::Kde},
        {"X-Cinnamon", {{"XDG_CURRENT_DESKTOP", "X-Cinnamon"}}, DesktopKind::Cinnamon},
        {"MATE", {{"XDG_CURRENT_DESKTOP", "MATE"}}, DesktopKind::Mate},
        {"XFCE", {{"XDG_CURRENT_DESKTOP", "XFCE"}}, DesktopKind::Xfce},
        {"LXQt", {{"XDG_CURRENT_DESKTOP", "LXQt"}}, DesktopKind::Lxqt},
        {"LXDE", {{"XDG_CURRENT_DESKTOP", "LXDE"}}, DesktopKind::Lxde},
        {"Budgie:GNOME", {{"XDG_CURRENT_DESKTOP", "Budgie:GNOME"}}, DesktopKind::Gnome},
        {"Deepin", {{"XDG_CURRENT_DESKTOP", "Deepin"}}, DesktopKind::Gnome},
        {"Unity:Unity7:ubuntu", {{"XDG_CURRENT_DESKTOP", "Unity:Unity7:ubuntu"}}, DesktopKind::Gnome},
        {"Pantheon", {{"XDG_CURRENT_DESKTOP", "Pantheon"}}, DesktopKind::Gnome},
        {"Hyprland", {{"XDG_CURRENT_DESKTOP", "Hyprland"}}, DesktopKind::Hyprland},
        {"sway", {{"XDG_CURRENT_DESKTOP", "sway"}}, DesktopKind::Sway},
        // The specific desktop wins over the generic one, whatever the order of the names.
        {"GNOME:X-Cinnamon", {{"XDG_CURRENT_DESKTOP", "GNOME:X-Cinnamon"}}, DesktopKind::Cinnamon},
        {"GNOME:XFCE", {{"XDG_CURRENT_DESKTOP", "GNOME:XFCE"}}, DesktopKind::Xfce},
        // XDG_CURRENT_DESKTOP comes before everything else.
        {"GNOME before SWAYSOCK",
         {{"XDG_CURRENT_DESKTOP", "GNOME"}, {"SWAYSOCK", "/run/sway.sock"}, {"DISPLAY", ":0"}},
         DesktopKind::Gnome},
        {"unknown name falls through", {{"XDG_CURRENT_DESKTOP", "i3"}, {"DISPLAY", ":0"}}, DesktopKind::X11},
        {"session desktop plasmawayland",
         {{"XDG_CURRENT_DESKTOP", "i3"}, {"XDG_SESSION_DESKTOP", "plasmawayland"}},
         DesktopKind::Kde},
        {"session desktop before DESKTOP_SESSION",
         {{"XDG_SESSION_DESKTOP", "mate"}, {"DESKTOP_SESSION", "xfce"}},
         DesktopKind::Mate},
        {"DESKTOP_SESSION as a path", {{"DESKTOP_SESSION", "/usr/share/xsessions/lxqt"}}, DesktopKind::Lxqt},
        {"KDE_FULL_SESSION", {{"KDE_FULL_SESSION", "true"}, {"SWAYSOCK", "/s"}}, DesktopKind::Kde},
        {"SWAYSOCK before Hyprland",
         {{"SWAYSOCK", "/s"}, {"HYPRLAND_INSTANCE_SIGNATURE", "x"}, {"WAYLAND_DISPLAY", "wayland-1"}},
         DesktopKind::Sway},
        {"HYPRLAND_INSTANCE_SIGNATURE",
         {{"HYPRLAND_INSTANCE_SIGNATURE", "abc"}, {"WAYLAND_DISPLAY", "wayland-1"}},
         DesktopKind::Hyprland},
        {"Wayland before X11", {{"WAYLAND_DISPLAY", "wayland-1"}, {"DISPLAY", ":0"}}, DesktopKind::Wayland},
        {"X11 alone", {{"DISPLAY", ":0"}}, DesktopKind::X11},
        {"empty values count as unset",
         {{"XDG_CURRENT_DESKTOP", ""}, {"SWAYSOCK", ""}, {"DISPLAY", ""}},
         DesktopKind::None},
    };
    for (const DetectCase& c : cases) {
        EXPECT_EQ(DetectDesktop(c.env), c.expected) << c.name;
    }
}

// Words are split at blanks and tabs. Double quotes group blanks into a word and are dropped, even
// in the middle of a word, so a"b c"d is the single word ab cd. An empty pair gives an empty word,
// and an unclosed quote runs to the end. Shell characters such as ; and $( ) stay plain text.
TEST(SplitCommandLine, BlanksAndDoubleQuotes) {
    using Words = std::vector<std::string>;
    const std::vector<std::pair<std::string, Words>> cases = {
        {"", {}},
        {"   ", {}},
        {"feh --bg-center %f", {"feh", "--bg-center", "%f"}},
        {"  a \t b  ", {"a", "b"}},
        {"\"my tool\" -x \"a b\" %f", {"my tool", "-x", "a b", "%f"}},
        {"a \"\"", {"a", ""}},
        {"a\"b c\"d", {"ab cd"}},
        {"x ;rm -rf $(y)", {"x", ";rm", "-rf", "$(y)"}},
        {"\"unclosed quote", {"unclosed quote"}},
    };
    for (const auto& [line, words] : cases) {
        EXPECT_EQ(SplitCommandLine(line), words) << line;
    }
}

// ---------------------------------------------------------------------------------------
// Installation with fake desktop tools on PATH

const char* const kXfceListing =
    "/backdrop/screen0/monitorHDMI-1/workspace0/color-style\n"
    "/backdrop/screen0/monitorHDMI-1/workspace0/image-style\n"
    "/backdrop/screen0/monitorHDMI-1/workspace0/last-image\n"
    "/backdrop/screen0/monitoreDP-1/workspace0/last-image\n"
    "/backdrop/single-workspace-mode\n";

const char* const kAllTools[] = {"xfconf-query", "pcmanfm-qt", "pcmanfm", "swaymsg",   "hyprctl",
                                 "swww",         "swaybg",     "feh",     "xwallpaper"};

// Polls the condition every 20 ms, 500 times or about ten seconds, then checks once more and
// returns that result. Callers that ignore it rely on the check that follows.
bool WaitFor(const std::function<bool()>& condition) {
    for (int i = 0; i < 500; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(20ms);
    }
    return condition();
}

// Signal 0 only probes: ESRCH means no such process, while any other error, such as EPERM for
// another user's process, counts as alive. A zombie, killed but not yet reaped, counts as gone. In
// /proc/PID/stat the state letter follows the last ')' and a blank, and rfind is used because the
// command name inside the parentheses may itself contain ')'.
bool ProcessGone(long pid) {
    if (::kill(static_cast<pid_t>(pid), 0) != 0)
        return errno == ESRCH;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

class WallpaperInstall : public test::FakeDesktopHome {
protected:
    // Every test starts with picture 1 at .zimWandblatt/zimWandblatt.jpg in the documents folder,
    // and Plasma scripts are kept in scripts_ instead of being sent.
    void SetUp() override {
        FakeDesktopHome::SetUp();
        pidLog_ = root() + "pids.log";
        folder_ = documents() + ".zimWandblatt/";
        setWallpaper(folder_ + "zimWandblatt.jpg", "picture 1");
        options_.sendPlasmaScript = [this](const std::string& script) { scripts_.push_back(script); };
    }

    // Tools left running are killed with SIGKILL, both those noted in started_ and any in the PID
    // log, before the base class tears down the home.
    void TearDown() override {
        for (long pid : started_)
            ::kill(static_cast<pid_t>(pid), SIGKILL);
        for (long pid : pids())
            ::kill(static_cast<pid_t>(pid), SIGKILL);
        FakeDesktopHome::TearDown();
    }

    // Remembers the path for install() and writes the content there. Tests that change folder_
    // call this again so that the picture lives in the new folder.
    void setWallpaper(const std::string& path, const std::string& content) {
        wallpaper_ = path;
        writeFile(path, content);
    }

    // Every tool of every desktop, so that a call to the wrong one shows in the log. The
    // settings tool keeps what it is given and answers when asked; GSettings writes are
    // logged by the fake desktop's backend.
    void allFakeTools(const std::string& xfceListing = kXfceListing) {
        for (const char* tool : kAllTools)
            fakeTool(tool);
        // The later fakeTool call gives xfconf-query its own behaviour, and the listing becomes
        // the report it prints.
        fakeTool("xfconf-query", "xfconf-query");
        toolReport("xfconf-query", xfceListing);
        fakeTool("swww", "failing");  // no daemon
    }

    // Returns the PIDs in the order the tools logged them, read as whitespace-separated numbers.
    std::vector<long> pids() const {
        std::vector<long> r;
        std::istringstream in(readFile(pidLog_));
        for (long pid; in >> pid;)
            r.push_back(pid);
        return r;
    }

    static void setDesktop(const std::vector<std::pair<std::string, std::string>>& vars) {
        for (const auto& [k, v] : vars)
            setenv(k.c_str(), v.c_str(), 1);
    }

    void install(bool tile = false) { InstallWallpaperFile(wallpaper_, tile, options_); }

    // Copies sit beside the picture in folder_, named like zimWandblatt-a.jpg.
    std::string copyName(const std::string& name) const { return folder_ + name; }

    const std::vector<test::RecordingPresenter::Message>& messages() const { return messages_.messages; }

    test::RecordingPresenter messages_;
    // Declared after messages_, so it is built after the presenter it points to and destroyed
    // before it.
    test::ScopedMessagePresenter boundPresenter_{&messages_};
    std::string pidLog_, folder_, wallpaper_;
    WallpaperOptions options_;
    std::vector<std::string> scripts_;
    std::vector<long> started_;
};

enum class Picture { Jpeg, BmpWithConverter, BmpNoConverter };

// One backend case: the environment and tiling of one install, which picture it gets, the tool
// behaviours to change, the name of the copy expected on the desktop and the tool calls expected
// in the log.
struct BackendCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> env;
    bool tile;
    Picture picture;
    std::vector<std::pair<std::string, std::string>> tools;  // other behaviours; "-" removes the tool
    const char* handed;                                      // name of the file handed to the desktop
    std::vector<std::string> expected;                       // {f} = handed path, {u} = its file URI
};

// gtest prints a failing parameter by its name instead of its bytes.
void PrintTo(const BackendCase& c, std::ostream* os) {
    *os << c.name;
}

class WallpaperBackend : public WallpaperInstall, public ::testing::WithParamInterface<BackendCase> {};

// Each case sets up the tools and the picture and runs one install. It then compares the tool log
// with the expected calls after {f} and {u} are replaced, and checks that the handed copy exists
// and holds either the converter's output or the original bytes.
TEST_P(WallpaperBackend, RunsTheDesktopsToolWithTheHandedCopy) {
    const BackendCase& c = GetParam();
    allFakeTools();
    for (const auto& [tool, body] : c.tools) {
        if (body == "-") {
            fs::remove(toolPath(tool));
        } else {
            fakeTool(tool, body);
        }
    }
    std::vector<std::pair<std::string, std::string>> conversions;
    // The BMP cases replace the JPEG, so the copy keeps the .bmp extension unless a converter
    // turns it into a PNG.
    if (c.picture != Picture::Jpeg)
        setWallpaper(folder_ + "zimWandblatt.bmp", "BM picture");
    if (c.picture == Picture::BmpWithConverter) {
        // The fake converter records its arguments and writes "PNG of" plus the source, so a
        // converted copy can be told from a plain one.
        options_.convertToPng = [&](const std::string& from, const std::string& to) {
            conversions.emplace_back(from, to);
            writeFile(to, "PNG of " + readFile(from));
            return true;
        };
    }
    setDesktop(c.env);

    install(c.tile);

    const std::string handed = copyName(c.handed);
    std::vector<std::string> expected;
    for (std::string line : c.expected) {
        for (auto [key, value] :
             {std::pair<std::string, std::string>{"{f}", handed}, {"{u}", "file://" + handed}}) {
            // The next search starts after the inserted value, so a value that itself contained
            // the key is not replaced again and again.
            for (size_t p = line.find(key); p != std::string::npos; p = line.find(key, p + value.size())) {
                line.replace(p, key.size(), value);
            }
        }
        expected.push_back(line);
    }
    // swaybg is started detached; wait until it has written its line.
    WaitFor([&] { return toolCalls().size() >= expected.size(); });
    EXPECT_EQ(toolCalls(), expected);
    ASSERT_TRUE(fileExists(handed));
    // A .png name means the desktop was handed a conversion. A .bmp name, as for feh or GNOME,
    // means the converter was never called, even though one was there.
    if (c.picture == Picture::BmpWithConverter && handed.ends_with(".png")) {
        EXPECT_EQ(conversions, (std::vector<std::pair<std::string, std::string>>{{wallpaper_, handed}}));
        EXPECT_EQ(readFile(handed), "PNG of BM picture");
    } else {
        EXPECT_TRUE(conversions.empty());
        EXPECT_EQ(readFile(handed), readFile(wallpaper_));
    }
}

// Property path prefixes of the two monitors in kXfceListing: HDMI-1 already has image-style and
// last-image, while eDP-1 has only last-image.
const std::string kXfceHdmi = "xfconf-query|-c|xfce4-desktop|-p|/backdrop/screen0/monitorHDMI-1/workspace0/";
const std::string kXfceEdp = "xfconf-query|-c|xfce4-desktop|-p|/backdrop/screen0/monitoreDP-1/workspace0/";

// In the expected calls, GNOME sets both picture-uri keys and Cinnamon only one, and MATE takes a
// plain path. XFCE sets last-image and image-style for each listed monitor, creating image-style
// with -n -t int where it is missing, reads last-image back, and uses style 1 for centred and 2
// for tiled. swww query decides between swww and swaybg, feh is handed a BMP as it is, and the
// other tools get a PNG when a converter exists.
INSTANTIATE_TEST_SUITE_P(
    Desktops, WallpaperBackend,
    ::testing::Values(
        BackendCase{"GnomeCentred",
                    {{"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"}, {"DISPLAY", ":0"}},
                    false,
                    Picture::Jpeg,
                    {},
                    "zimWandblatt-a.jpg",
                    {"gsettings|set|org.gnome.desktop.background|picture-options|'centered'",
                     "gsettings|set|org.gnome.desktop.background|picture-uri|'{u}'",
                     "gsettings|set|org.gnome.desktop.background|picture-uri-dark|'{u}'"}},
        BackendCase{"BudgieTiled",
                    {{"XDG_CURRENT_DESKTOP", "Budgie:GNOME"}},
                    true,
                    Picture::BmpWithConverter,
                    {},
                    "zimWandblatt-a.bmp",
                    {"gsettings|set|org.gnome.desktop.background|picture-options|'wallpaper'",
                     "gsettings|set|org.gnome.desktop.background|picture-uri|'{u}'",
                     "gsettings|set|org.gnome.desktop.background|picture-uri-dark|'{u}'"}},
        BackendCase{"Cinnamon",
                    {{"XDG_CURRENT_DESKTOP", "X-Cinnamon"}},
                    false,
                    Picture::Jpeg,
                    {},
                    "zimWandblatt-a.jpg",
                    {"gsettings|set|org.cinnamon.desktop.background|picture-options|'centered'",
                     "gsettings|set|org.cinnamon.desktop.background|picture-uri|'{u}'"}},
        BackendCase{"MateTiled",
                    {{"XDG_CURRENT_DESKTOP", "MATE"}},
                    true,
                    Picture::Jpeg,
                    {},
                    "zimWandblatt-a.jpg",
                    {"gsettings|set|org.mate.desktop.background|picture-filename|'{f}'",
                     "gsettings|set|org.mate.desktop.background|picture-options|'wallpaper'"}},
        BackendCase{"XfceCentred",
                    {{"XDG_CURRENT_DESKTOP", "XFCE"}},
                    false,
                    Picture::Jpeg,
                    {},
                    "zimWandblatt-a.jpg",
                    {"xfconf-query|-c|xfce4-desktop|-l", kXfceHdmi + "last-image|-s|{f}",
                     kXfceHdmi + "image-style|-s|1", kXfceHdmi + "last-image", kXfceEdp + "last-image|-s|{f}",
                     kXfceEdp + "image-style|-n|-t|int|-s|1", kXfceEdp + "last-image"}},
        BackendCase{"XfceTiled",
                    {{"XDG_CURRENT_DESKTOP", "XFCE"}},
                    true,
                    Picture::Jpeg,
                    {},
                    "zimWandblatt-a.jpg",
                    {"xfconf-query|-c|xfce4-desktop|-l", kXfceHdmi + "last-image|-s|{f}",
                     kXfceHdmi + "image-style|-s|2", kXfceHdmi + "last-image", kXfceEdp + "last-image|-s|{f}",
                     kXfceEdp + "image-style|-n|-t|int|-s|2", kXfceEdp + "last-image"}},
        BackendCase{"SwayBmpAsPng",
                    {{"SWAYSOCK", "/run/sway.sock"}, {"WAYLAND_DISPLAY", "wayland-1"}},
                    false,
                    Picture::BmpWithConverter,
                    {},
                    "zimWandblatt-a.png",
                    {"swaymsg|output|*|bg|{f}|center"}},
        BackendCase{"SwayTiled",
                    {{"XDG_CURRENT_DESKTOP", "sway"}},
                    true,
                    Picture::Jpeg,
                    {},
                    "zimWandblatt-a.jpg",
                    {"swaymsg|output|*|bg|{f}|tile"}},
        BackendCase{"Hyprland",
                    {{"XDG_CURRENT_DESKTOP", "Hyprland"}},
                    false,
                    Picture::BmpWithConverter,
                    {},
                    "zimWandblatt-a.png",
                    {"hyprctl|hyprpaper|preload|{f}", "hyprctl|hyprpaper|wallpaper|,{f}"}},
        BackendCase{"WaylandSwwwRunning",
                    {{"WAYLAND_DISPLAY", "wayland-1"}},
                    false,
                    Picture::BmpWithConverter,
                    {{"swww", "logging"}},
                    "zimWandblatt-a.png",
                    {"swww|query", "swww|img|{f}"}},
        BackendCase{"WaylandSwwwWithoutDaemon",
                    {{"WAYLAND_DISPLAY", "wayland-1"}, {"DISPLAY", ":0"}},
                    true,
                    Picture::Jpeg,
                    {{"swaybg", "staying"}},
                    "zimWandblatt-a.jpg",
                    {"swww|query", "swaybg|-i|{f}|-m|tile"}},
        BackendCase{"WaylandSwaybgOnly",
                    {{"WAYLAND_DISPLAY", "wayland-1"}},
                    false,
                    Picture::BmpNoConverter,
                    {{"swww", "-"}, {"swaybg", "staying"}},
                    "zimWandblatt-a.bmp",
                    {"swaybg|-i|{f}|-m|center"}},
        BackendCase{"X11FehShowsBmp",
                    {{"DISPLAY", ":0"}},
                    false,
                    Picture::BmpWithConverter,
                    {},
                    "zimWandblatt-a.bmp",
                    {"feh|--no-fehbg|--bg-center|{f}"}},
        BackendCase{"X11FehTiled",
                    {{"DISPLAY", ":0"}},
                    true,
                    Picture::Jpeg,
                    {},
                    "zimWandblatt-a.jpg",
                    {"feh|--no-fehbg|--bg-tile|{f}"}},
        BackendCase{"X11XwallpaperBmpAsPng",
                    {{"DISPLAY", ":0"}},
                    true,
                    Picture::BmpWithConverter,
                    {{"feh", "-"}},
                    "zimWandblatt-a.png",
                    {"xwallpaper|--tile|{f}"}},
        BackendCase{"X11XwallpaperWithoutConverter",
                    {{"DISPLAY", ":0"}},
                    false,
                    Picture::BmpNoConverter,
                    {{"feh", "-"}},
                    "zimWandblatt-a.bmp",
                    {"xwallpaper|--center|{f}"}}),
    [](const ::testing::TestParamInfo<BackendCase>& testInfo) { return std::string(testInfo.param.name); });

// A failing tool is not reported and does not stop the next step: hyprpaper that has the
// picture already refuses to preload it again, but must still show it.
TEST_F(WallpaperInstall, FailingToolDoesNotStopTheSequence) {
    // The refusing fake fails the preload, yet both calls must be logged, with the wallpaper call
    // for the -a copy second.
    fakeTool("hyprctl", "refusing-preload");
    setDesktop({{"XDG_CURRENT_DESKTOP", "Hyprland"}});
    install();
    const auto log = toolCalls();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1], "hyprctl|hyprpaper|wallpaper|," + copyName("zimWandblatt-a.jpg"));
}

TEST_F(WallpaperInstall, HangingToolIsKilledAndNothingMoreIsStarted) {
    // xfconf-query never ends. With a 300 ms limit, the listing call is the only one logged, and
    // the one process in the PID log must be gone or a zombie afterwards.
    fakeTool("xfconf-query", "hanging");
    setDesktop({{"XDG_CURRENT_DESKTOP", "XFCE"}});
    options_.toolTimeout = 300ms;
    install();
    ASSERT_EQ(toolCalls().size(), 1u);
    ASSERT_EQ(pids().size(), 1u);
    EXPECT_TRUE(ProcessGone(pids()[0]));
}

struct NothingCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> env;
    std::vector<std::string> missingTools;
};

// In each case no tool runs, no Plasma script is sent and neither copy name is created, yet the
// registry value still names the original picture.
TEST_F(WallpaperInstall, NoDesktopOrNoToolDoesNothing) {
    const std::vector<NothingCase> cases = {
        {"no desktop at all", {}, {}},
        {"unknown desktop without display", {{"XDG_CURRENT_DESKTOP", "i3"}}, {}},
        {"XFCE without xfconf-query", {{"XDG_CURRENT_DESKTOP", "XFCE"}}, {"xfconf-query"}},
        {"sway without swaymsg", {{"SWAYSOCK", "/s"}}, {"swaymsg"}},
        {"Wayland without swww and swaybg", {{"WAYLAND_DISPLAY", "wayland-1"}}, {"swww", "swaybg"}},
        {"X11 without feh and xwallpaper", {{"DISPLAY", ":0"}}, {"feh", "xwallpaper"}},
    };
    for (const NothingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The bin folder and the tool log are rebuilt for each case, so tools removed or calls
        // made in an earlier case do not carry over.
        fs::remove_all(binFolder());
        fs::create_directories(binFolder());
        allFakeTools();
        for (const std::string& tool : c.missingTools)
            fs::remove(toolPath(tool));
        clearDesktop();
        setDesktop(c.env);
        fs::remove(toolLog());

        install();

        EXPECT_TRUE(toolCalls().empty());
        EXPECT_TRUE(scripts_.empty());
        EXPECT_FALSE(fileExists(copyName("zimWandblatt-a.jpg")));
        EXPECT_FALSE(fileExists(copyName("zimWandblatt-b.jpg")));
        // The registry values are written all the same.
        IniFile registry(config() + "zimWandblatt/registry.ini");
        EXPECT_EQ(registry.readString("Control Panel\\Desktop", "Wallpaper", "?"), wallpaper_);
    }
}

// Wallpaper names the original picture, not the handed copy, and TileWallpaper is 0 for centred
// and 1 for tiled.
TEST_F(WallpaperInstall, RegistryValuesNameTheFileAndTheTiling) {
    const std::string registryPath = config() + "zimWandblatt/registry.ini";
    install(false);
    {
        IniFile registry(registryPath);
        EXPECT_EQ(registry.readString("Control Panel\\Desktop", "Wallpaper", "?"), wallpaper_);
        EXPECT_EQ(registry.readString("Control Panel\\Desktop", "TileWallpaper", "?"), "0");
    }
    setWallpaper(folder_ + "zimWandblatt.bmp", "BM");
    install(true);
    {
        IniFile registry(registryPath);
        EXPECT_EQ(registry.readString("Control Panel\\Desktop", "Wallpaper", "?"),
                  folder_ + "zimWandblatt.bmp");
        EXPECT_EQ(registry.readString("Control Panel\\Desktop", "TileWallpaper", "?"), "1");
    }
    // The same values again: the file is left as it is (a save would put a new file in place).
    const auto inode = [&] {
        struct stat st {};
        return ::stat(registryPath.c_str(), &st) == 0 ? st.st_ino : ino_t{0};
    };
    const ino_t before = inode();
    install(true);
    EXPECT_EQ(inode(), before);
    install(false);
    EXPECT_NE(inode(), before);
    EXPECT_EQ(IniFile(registryPath).readString("Control Panel\\Desktop", "TileWallpaper", "?"), "0");
}

// The leftover -a.bmp makes the first name -b.jpg. The names then alternate b, a, b, and after
// each install the folder holds only the picture and the newest copy, so the older copy goes
// whatever its extension.
TEST_F(WallpaperInstall, AlternatingNamesAndTheOlderCopyRemoved) {
    allFakeTools();
    setDesktop({{"DISPLAY", ":0"}});
    // A copy left by an earlier BMP wallpaper counts as the current one.
    writeFile(copyName("zimWandblatt-a.bmp"), "old bmp");

    const std::vector<std::string> expectedNames = {"zimWandblatt-b.jpg", "zimWandblatt-a.jpg",
                                                    "zimWandblatt-b.jpg"};
    for (size_t i = 0; i < expectedNames.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string content = "picture " + std::to_string(i);
        // Written anew, as the producer does, so that the old copy keeps the old picture.
        fs::remove(wallpaper_);
        writeFile(wallpaper_, content);
        fs::remove(toolLog());

        install();

        const std::string handed = copyName(expectedNames[i]);
        EXPECT_EQ(toolCalls(), std::vector<std::string>{"feh|--no-fehbg|--bg-center|" + handed});
        EXPECT_EQ(readFile(handed), content);
        std::vector<std::string> copies;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            copies.push_back(entry.path().filename().string());
        }
        std::sort(copies.begin(), copies.end());
        EXPECT_EQ(copies, (std::vector<std::string>{expectedNames[i], "zimWandblatt.jpg"}));
    }
}

// Overwriting the file in place changes a hard-linked copy too; the new name still makes the
// desktop load it.
TEST_F(WallpaperInstall, FileOverwrittenInPlaceIsHandedUnderTheOtherName) {
    // The second install must hand -b even though the new content came by overwriting, and the
    // first copy, -a, is removed once -b is taken.
    allFakeTools();
    setDesktop({{"DISPLAY", ":0"}});
    install();
    writeFile(wallpaper_, "picture 2");
    fs::remove(toolLog());
    install();
    EXPECT_EQ(toolCalls(),
              std::vector<std::string>{"feh|--no-fehbg|--bg-center|" + copyName("zimWandblatt-b.jpg")});
    EXPECT_EQ(readFile(copyName("zimWandblatt-b.jpg")), "picture 2");
    EXPECT_FALSE(fileExists(copyName("zimWandblatt-a.jpg")));
}

// The second install preloads and shows -b first, and unloads -a only after that call.
TEST_F(WallpaperInstall, HyprpaperUnloadsThePreviousPicture) {
    allFakeTools();
    setDesktop({{"HYPRLAND_INSTANCE_SIGNATURE", "abc"}});
    install();
    fs::remove(toolLog());
    install();
    const std::string a = copyName("zimWandblatt-a.jpg");
    const std::string b = copyName("zimWandblatt-b.jpg");
    EXPECT_EQ(toolCalls(),
              (std::vector<std::string>{"hyprctl|hyprpaper|preload|" + b, "hyprctl|hyprpaper|wallpaper|," + b,
                                        "hyprctl|hyprpaper|unload|" + a}));
}

// Each swaybg keeps running. After the second install, its process must be alive while the first
// is gone, and started_ keeps both PIDs for TearDown.
TEST_F(WallpaperInstall, NewSwaybgReplacesTheOneStartedBefore) {
    allFakeTools();
    fs::remove(toolPath("swww"));
    fakeTool("swaybg", "staying");
    setDesktop({{"WAYLAND_DISPLAY", "wayland-1"}});

    install();
    // Each staying swaybg adds one line to the PID log, so the log's length tells how many have
    // started.
    ASSERT_TRUE(WaitFor([&] { return pids().size() == 1; }));
    started_.push_back(pids()[0]);
    install();
    ASSERT_TRUE(WaitFor([&] { return pids().size() == 2; }));
    started_.push_back(pids()[1]);

    EXPECT_TRUE(WaitFor([&] { return ProcessGone(pids()[0]); }));
    EXPECT_FALSE(ProcessGone(pids()[1]));
    EXPECT_EQ(toolCalls().back(), "swaybg|-i|" + copyName("zimWandblatt-b.jpg") + "|-m|center");
}

// A user command replaces the GNOME settings calls. %f becomes the copy's path even inside a word,
// as in --name=x%fy, and the quoted %f stays one word although the folder name has blanks. The
// command substitution in the folder name must create no file in either place, which shows that no
// shell ran the command.
TEST_F(WallpaperInstall, UserCommandRunsWithoutShellInsteadOfTheDesktopTool) {
    allFakeTools();
    fakeTool("my tool");
    setDesktop({{"XDG_CURRENT_DESKTOP", "GNOME"}, {"DISPLAY", ":0"}});
    // A folder name that a shell would split and run.
    folder_ = documents() + "Eigene Bilder $(touch pwned); x/";
    setWallpaper(folder_ + "zimWandblatt.jpg", "picture");
    options_.userCommand = "\"my tool\" --set \"%f\" --name=x%fy";

    install();

    const std::string f = copyName("zimWandblatt-a.jpg");
    EXPECT_EQ(toolCalls(), std::vector<std::string>{"my tool|--set|" + f + "|--name=x" + f + "y"});
    EXPECT_FALSE(fileExists(root() + "pwned"));
    EXPECT_FALSE(fileExists(folder_ + "pwned"));
}

// When the user command's program is not found, nothing runs and no copy is left behind.
TEST_F(WallpaperInstall, UserCommandWhoseProgramIsMissingDoesNothing) {
    allFakeTools();
    setDesktop({{"XDG_CURRENT_DESKTOP", "GNOME"}});
    options_.userCommand = "no-such-tool %f";
    install();
    EXPECT_TRUE(toolCalls().empty());
    EXPECT_FALSE(fileExists(copyName("zimWandblatt-a.jpg")));
}

// The image literal of a Plasma script, unescaped.
std::string ImageLiteral(const std::string& script) {
    const std::string start = "var image = \"";
    size_t p = script.find(start);
    if (p == std::string::npos)
        return {};
    std::string value;
    // A backslash moves one place ahead, so the escaped character is taken even when it is a
    // quote.
    for (p += start.size(); p < script.size() && script[p] != '"'; ++p) {
        if (script[p] == '\\')
            ++p;
        value += script[p];
    }
    return value;
}

// Two installs send two scripts, and no tool runs. Each script must walk desktops(), use the
// org.kde.image plugin, set fillMode 6 for the centred install and 3 for the tiled one, and name
// the copy as a file URI: -a first, -b second.
TEST_F(WallpaperInstall, PlasmaScriptSetsEveryDesktop) {
    allFakeTools();
    setDesktop({{"XDG_CURRENT_DESKTOP", "KDE"}, {"DISPLAY", ":0"}});
    install(false);
    install(true);
    ASSERT_EQ(scripts_.size(), 2u);
    EXPECT_TRUE(toolCalls().empty());
    for (size_t i = 0; i < 2; ++i) {
        const std::string& s = scripts_[i];
        SCOPED_TRACE(s);
        EXPECT_NE(s.find("desktops()"), std::string::npos);
        EXPECT_NE(s.find("d.wallpaperPlugin = \"org.kde.image\""), std::string::npos);
        EXPECT_NE(s.find("[\"Wallpaper\", \"org.kde.image\", \"General\"]"), std::string::npos);
        EXPECT_NE(s.find(i == 0 ? "var fillMode = 6;" : "var fillMode = 3;"), std::string::npos);
        EXPECT_EQ(ImageLiteral(s),
                  "file://" + copyName(i == 0 ? "zimWandblatt-a.jpg" : "zimWandblatt-b.jpg"));
    }
}

TEST_F(WallpaperInstall, PlasmaScriptKeepsAnOddPathInsideItsString) {
    setDesktop({{"KDE_FULL_SESSION", "true"}});
    // The folder name holds a quote, a semicolon, a backslash and ä. The script must not contain
    // the quote-ending sequence as plain text, and the image literal must be a strict
    // percent-encoded URL that maps back to the copy's path.
    folder_ = documents() + "a\"; evil(); \"\\b ä/";
    setWallpaper(folder_ + "zimWandblatt.jpg", "picture");
    install();
    ASSERT_EQ(scripts_.size(), 1u);
    const std::string& s = scripts_[0];
    EXPECT_EQ(s.find("evil(); \""), std::string::npos) << s;
    const QUrl url = QUrl::fromEncoded(QByteArray::fromStdString(ImageLiteral(s)), QUrl::StrictMode);
    ASSERT_TRUE(url.isValid()) << s;
    EXPECT_EQ(url.toLocalFile().toStdString(), copyName("zimWandblatt-a.jpg"));
}

// Sway reads its command line as words and expands the path like a shell word: a folder of any
// name is handed over as a link of a plain name in the runtime folder, which follows the copy.
TEST_F(WallpaperInstall, SwayTakesAFolderOfAnyNameThroughALinkInTheRuntimeFolder) {
    allFakeTools();
    setDesktop({{"SWAYSOCK", "/s"}});
    // Each folder name holds a quote, parentheses, a semicolon or shell expansions. The call must
    // name the link runtime/zimWandblatt-a.jpg, and no message may be shown.
    const std::string runtime = root() + "runtime/";
    for (const char* name :
         {"Anna's Kalender", "Kalender (privat)", "x; exec touch pwned", "$(id) `id` ~ *"}) {
        SCOPED_TRACE(name);
        fs::remove(toolLog());
        folder_ = documents() + name + "/";
        setWallpaper(folder_ + "zimWandblatt.jpg", std::string("picture of ") + name);
        install();
        ASSERT_EQ(toolCalls(),
                  std::vector<std::string>{"swaymsg|output|*|bg|" + runtime + "zimWandblatt-a.jpg|center"});
        // The link points at the copy itself, so reading through it gives the picture of this
        // folder.
        EXPECT_EQ(fs::read_symlink(runtime + "zimWandblatt-a.jpg"), copyName("zimWandblatt-a.jpg"));
        EXPECT_EQ(readFile(runtime + "zimWandblatt-a.jpg"), std::string("picture of ") + name);
        EXPECT_TRUE(messages().empty());
    }
    // The next picture: the link of the copy shown before goes with it.
    setWallpaper(wallpaper_, "picture 2");
    install();
    EXPECT_EQ(readFile(runtime + "zimWandblatt-b.jpg"), "picture 2");
    EXPECT_FALSE(fs::is_symlink(runtime + "zimWandblatt-a.jpg"));

    // A plain path is handed over as it stands.
    fs::remove(toolLog());
    folder_ = documents() + "Bilder_2026/";
    setWallpaper(folder_ + "zimWandblatt.jpg", "picture");
    install();
    EXPECT_EQ(toolCalls(),
              std::vector<std::string>{"swaymsg|output|*|bg|" + copyName("zimWandblatt-a.jpg") + "|center"});
}

TEST_F(WallpaperInstall, SwayWithoutAPlaceForTheLinkSaysWhy) {
    allFakeTools();
    // A runtime folder of the user's own, whose path sway would read as two words.
    const std::string runtime = root() + "Laufzeit Ordner";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    setDesktop({{"SWAYSOCK", "/s"}, {"XDG_RUNTIME_DIR", runtime}});
    folder_ = documents() + "Anna's Kalender/";
    setWallpaper(folder_ + "zimWandblatt.jpg", "picture");
    // Instead of a call there is one error message, and it must name sway and the copy's path.
    install();
    EXPECT_TRUE(toolCalls().empty());
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].kind, MessageKind::Error);
    EXPECT_NE(messages()[0].text.find("sway"), std::string::npos) << messages()[0].text;
    EXPECT_NE(messages()[0].text.find(copyName("zimWandblatt-a.jpg")), std::string::npos);
}

// ---------------------------------------------------------------------------------------
// A desktop that did not take the new picture keeps the copy it shows

struct KeepCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> env;
    std::string tool;
    std::string working;    // how the tool behaves while the desktop takes pictures
    std::string failing;    // and while it does not
    bool timesOut = false;  // the desktop may still take the new copy
};

// Each case runs three installs: one the desktop takes, one it does not, and one it takes again.
// The failed install must leave copy -a and the old swaybg alone and remove -b unless the tool
// timed out, while the registry names the picture anyway. The last install must remove whichever
// copy is no longer shown.
TEST_F(WallpaperInstall, DesktopThatDidNotTakeTheNewCopyKeepsShowingTheOldOne) {
    const std::vector<KeepCase> cases = {
        {"xfconf-query without xfconfd",
         {{"XDG_CURRENT_DESKTOP", "XFCE"}},
         "xfconf-query",
         "xfconf-query",
         "failing"},
        {"feh failing", {{"DISPLAY", ":0"}}, "feh", "logging", "failing"},
        {"swaybg ending at once", {{"WAYLAND_DISPLAY", "wayland-1"}}, "swaybg", "staying", "failing"},
        {"a hanging tool", {{"DISPLAY", ":0"}}, "feh", "logging", "hanging", true},
        {"a hanging sway", {{"SWAYSOCK", "/s"}}, "swaymsg", "logging", "hanging", true},
    };
    // Hanging calls end after this limit of 2 s each.
    options_.toolTimeout = 2s;
    for (const KeepCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Tools, copies, root()/xfconf and the desktop variables are reset for each case, and swww
        // is removed so that Wayland cases go straight to swaybg.
        fs::remove_all(binFolder());
        fs::remove_all(folder_);
        fs::remove_all(root() + "xfconf");
        fs::create_directories(binFolder());
        allFakeTools();
        fs::remove(toolPath("swww"));
        clearDesktop();
        setDesktop(c.env);
        const std::string a = copyName("zimWandblatt-a.jpg");
        const std::string b = copyName("zimWandblatt-b.jpg");

        fakeTool(c.tool, c.working);
        setWallpaper(folder_ + "zimWandblatt.jpg", "picture 1");
        install();
        // Only swaybg is started in the background, so only its PID is awaited.
        ASSERT_TRUE(WaitFor([&] { return c.tool != "swaybg" || pids().size() == 1; }));
        EXPECT_EQ(readFile(a), "picture 1");

        fakeTool(c.tool, c.failing);
        // The picture is removed before it is rewritten, so copy -a keeps picture 1 even if it
        // shares the file.
        fs::remove(wallpaper_);
        setWallpaper(wallpaper_, "picture 2");
        install();
        EXPECT_EQ(readFile(a), "picture 1") << "the copy shown now stays";
        if (c.timesOut) {
            EXPECT_EQ(readFile(b), "picture 2") << "the desktop may yet show the new copy";
        } else {
            EXPECT_FALSE(fileExists(b)) << "the copy nobody shows goes";
        }
        EXPECT_EQ(registry("Wallpaper"), wallpaper_);
        if (c.tool == "swaybg") {
            EXPECT_FALSE(ProcessGone(pids()[0])) << "the old swaybg keeps showing";
        }

        // A later run that the desktop takes removes the older copy.
        fakeTool(c.tool, c.working);
        fs::remove(wallpaper_);
        setWallpaper(wallpaper_, "picture 3");
        install();
        // After a time-out the newest copy counts as shown, so the name goes back to "a".
        const std::string shown = c.timesOut ? a : b;
        EXPECT_EQ(readFile(shown), "picture 3");
        EXPECT_FALSE(fileExists(shown == a ? b : a)) << "no setting names it any more";
        if (c.tool == "swaybg") {
            ASSERT_TRUE(WaitFor([&] { return pids().size() == 2; }));
            EXPECT_TRUE(WaitFor([&] { return ProcessGone(pids()[0]); }));
            EXPECT_FALSE(ProcessGone(pids()[1]));
        }
        // Killing every logged process and removing the log makes pids()[0] in the next case that
        // case's own first swaybg.
        for (long pid : pids())
            ::kill(static_cast<pid_t>(pid), SIGKILL);
        fs::remove(pidLog_);
    }
}

// ---------------------------------------------------------------------------------------
// XFCE at the first login, before xfdesktop has written its properties

TEST_F(WallpaperInstall, XfceFirstLoginSetsEveryConnectedMonitorOnTheFirstWorkspace) {
    // The listing has no monitor properties, so the connected monitors come from xrandr: eDP-1 and
    // HDMI-1 in its order, DP-1 being disconnected. Each gets last-image created as a string and
    // image-style as an int, 2 for tiled, and last-image is read back.
    allFakeTools("/backdrop/single-workspace-mode\n");
    fakeTool("xrandr", "printing");
    toolReport("xrandr",
               "Screen 0: minimum 8 x 8, current 4480 x 1440, maximum 32767 x 32767\n"
               "eDP-1 connected primary 2560x1440+0+0 (normal left inverted right) 300mm x 190mm\n"
               "   2560x1440     60.00*+\n"
               "HDMI-1 connected 1920x1080+2560+0 (normal left inverted right) 530mm x 300mm\n"
               "DP-1 disconnected (normal left inverted right x axis y axis)\n");
    setDesktop({{"XDG_CURRENT_DESKTOP", "XFCE"}, {"DISPLAY", ":0"}});
    install(true);
    const std::string f = copyName("zimWandblatt-a.jpg");
    const std::string edp = "xfconf-query|-c|xfce4-desktop|-p|/backdrop/screen0/monitoreDP-1/workspace0/";
    const std::string hdmi = "xfconf-query|-c|xfce4-desktop|-p|/backdrop/screen0/monitorHDMI-1/workspace0/";
    EXPECT_EQ(toolCalls(), (std::vector<std::string>{
                               "xfconf-query|-c|xfce4-desktop|-l", "xrandr|--query",
                               edp + "last-image|-n|-t|string|-s|" + f, edp + "image-style|-n|-t|int|-s|2",
                               edp + "last-image", hdmi + "last-image|-n|-t|string|-s|" + f,
                               hdmi + "image-style|-n|-t|int|-s|2", hdmi + "last-image"}));
    EXPECT_TRUE(fileExists(f));
}

// ---------------------------------------------------------------------------------------
// pcmanfm and pcmanfm-qt: asked only while their desktop runs

// A process that looks like `pcmanfm --desktop ...` in the process list.
class FakeDesktopProcess {
public:
    // exec -a makes bash replace itself with sh, whose argv[0] is name, followed by -c, the
    // endless sleep loop, name again as $0 and the given arguments. The process's first
    // command-line word is therefore name, with the arguments after it. HOME is set to the given
    // home, so the otherHome case can show that a process of another home is not counted.
    FakeDesktopProcess(const std::string& name, const std::vector<std::string>& args,
                       const std::string& home) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), QString::fromStdString(home));
        process_.setProcessEnvironment(env);
        std::string command = "exec -a " + name + " /bin/sh -c 'while :; do /bin/sleep 1; done' " + name;
        for (const std::string& a : args)
            command += " " + a;
        process_.start(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), QString::fromStdString(command)});
        process_.waitForStarted();
        // Until bash has replaced itself, the process list shows bash.
        const std::string cmdline = "/proc/" + std::to_string(process_.processId()) + "/cmdline";
        WaitFor([&] {
            std::ifstream in(cmdline, std::ios::binary);
            std::string first;
            std::getline(in, first, '\0');
            return first == name;
        });
    }
    // Kills the loop and waits for it, so no fake desktop outlives its case.
    ~FakeDesktopProcess() {
        process_.kill();
        process_.waitForFinished();
    }

private:
    QProcess process_;
};

struct PcmanfmCase {
    const char* name;
    const char* desktop;
    const char* tool;
    std::vector<std::string> running;  // arguments of the desktop process; empty: none runs
    bool otherHome;                    // the process belongs to another home
    bool tile;
    std::vector<std::string> calls;  // {f}: the handed copy
    std::string settingsFile;        // below the configuration folder
    const char* section;
    std::vector<std::pair<std::string, std::string>> settings;
};

// While the desktop process runs, pcmanfm or pcmanfm-qt is called with --set-wallpaper and the
// mode; otherwise nothing is called and the settings file of the desktop's profile is written. The
// profile comes from --profile given as two words or as --profile=mine; in that LXQt case the
// settings are written as well as the call made. A process running with another HOME counts as not
// running.
TEST_F(WallpaperInstall, PcmanfmIsAskedOnlyWhileItsDesktopRunsElseItsSettingsAreWritten) {
    const std::vector<PcmanfmCase> cases = {
        {"LXDE, desktop not running",
         "LXDE",
         "pcmanfm",
         {},
         false,
         true,
         {},
         "pcmanfm/LXDE/desktop-items-0.conf",
         "*",
         {{"wallpaper", "{f}"}, {"wallpaper_mode", "tile"}}},
        {"LXDE, desktop running",
         "LXDE",
         "pcmanfm",
         {"--desktop", "--profile", "LXDE"},
         false,
         false,
         {"pcmanfm|--set-wallpaper|{f}|--wallpaper-mode=center"},
         "",
         "",
         {}},
        {"LXQt, desktop not running",
         "LXQt",
         "pcmanfm-qt",
         {},
         false,
         false,
         {},
         "pcmanfm-qt/lxqt/settings.conf",
         "Desktop",
         {{"Wallpaper", "{f}"}, {"WallpaperMode", "center"}}},
        {"LXQt, desktop running with its own profile",
         "LXQt",
         "pcmanfm-qt",
         {"--desktop", "--profile=mine"},
         false,
         true,
         {"pcmanfm-qt|--set-wallpaper|{f}|--wallpaper-mode=tile"},
         "pcmanfm-qt/mine/settings.conf",
         "Desktop",
         {{"Wallpaper", "{f}"}, {"WallpaperMode", "tile"}}},
        {"LXDE, only another home's desktop running",
         "LXDE",
         "pcmanfm",
         {"--desktop", "--profile", "LXDE"},
         true,
         false,
         {},
         "pcmanfm/LXDE/desktop-items-0.conf",
         "*",
         {{"wallpaper", "{f}"}, {"wallpaper_mode", "center"}}},
    };
    for (const PcmanfmCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(binFolder());
        fs::remove_all(folder_);
        fs::remove_all(config() + "pcmanfm");
        fs::remove_all(config() + "pcmanfm-qt");
        fs::remove(toolLog());
        fs::create_directories(binFolder());
        allFakeTools();
        clearDesktop();
        setDesktop({{"XDG_CURRENT_DESKTOP", c.desktop}});
        setWallpaper(folder_ + "zimWandblatt.jpg", "picture");
        // Only cases with arguments start a fake desktop process, and it is killed when the
        // optional goes out of scope at the end of the iteration.
        std::optional<FakeDesktopProcess> desktop;
        if (!c.running.empty())
            desktop.emplace(c.tool, c.running,
                            c.otherHome ? root() + "other" : std::string(std::getenv("HOME")));

        install(c.tile);

        const std::string f = copyName("zimWandblatt-a.jpg");
        std::vector<std::string> calls;
        // Every expected call must contain {f}: when find gives npos, replace throws
        // std::out_of_range.
        for (std::string call : c.calls)
            calls.push_back(call.replace(call.find("{f}"), 3, f));
        EXPECT_EQ(toolCalls(), calls);
        EXPECT_TRUE(fileExists(f));
        if (!c.settingsFile.empty()) {
            const IniFile settings(config() + c.settingsFile);
            for (const auto& [key, value] : c.settings)
                EXPECT_EQ(settings.readString(c.section, key, "<none>"), value == "{f}" ? f : value) << key;
        }
    }
}

// An existing desktop-items-1.conf gets the same wallpaper and mode, with its stretch mode
// replaced by center and its desktop_bg line kept, and desktop-items-0.conf is created. No tool is
// called, since no pcmanfm desktop runs.
TEST_F(WallpaperInstall, LxdeSettingsOfEveryMonitorAreWrittenAndOtherLinesKept) {
    allFakeTools();
    setDesktop({{"XDG_CURRENT_DESKTOP", "LXDE"}});
    writeFile(config() + "pcmanfm/LXDE/desktop-items-1.conf",
              "[*]\nwallpaper_mode=stretch\ndesktop_bg=#000000\n");
    install();
    const std::string f = copyName("zimWandblatt-a.jpg");
    for (const char* name : {"desktop-items-0.conf", "desktop-items-1.conf"}) {
        SCOPED_TRACE(name);
        const IniFile settings(config() + "pcmanfm/LXDE/" + name);
        EXPECT_EQ(settings.readString("*", "wallpaper", ""), f);
        EXPECT_EQ(settings.readString("*", "wallpaper_mode", ""), "center");
    }
    EXPECT_EQ(IniFile(config() + "pcmanfm/LXDE/desktop-items-1.conf").readString("*", "desktop_bg", ""),
              "#000000");
    EXPECT_TRUE(toolCalls().empty());
}

}  // namespace
}  // namespace zim
