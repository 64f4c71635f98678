// The monitors as the desktop's tools report them: the readers of each tool's report, which
// tool is asked in which session, and the largest monitor.

#include "platform/outputs.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace zim {

// Lets gtest print an OutputMode as name and size in failure messages; it sits in namespace zim so
// that argument-dependent lookup finds it.
void PrintTo(const OutputMode& m, std::ostream* os) {
    *os << m.name << " " << m.width << "x" << m.height;
}

namespace {

using Outputs = std::vector<OutputMode>;

// Each connected line with a WxH+X+Y geometry gives one output of that size as written, so HDMI-1,
// already rotated, stays 1080x1920. Mode lines, disconnected outputs and DP-2, connected without a
// geometry, are left out, and an empty report gives none.
TEST(Outputs, XrandrReport) {
    const std::string report =
        "Screen 0: minimum 8 x 8, current 6400 x 2160, maximum 32767 x 32767\n"
        "eDP-1 connected primary 2560x1600+3840+0 (normal left inverted right x axis y axis) 300mm x 190mm\n"
        "   2560x1600     60.00*+\n"
        "DP-1 connected 3840x2160+0+0 (normal left inverted right x axis y axis) 600mm x 340mm\n"
        "   3840x2160     60.00*+  30.00\n"
        "HDMI-1 connected 1080x1920+-1080+0 left (normal left inverted right x axis y axis) 530mm x 300mm\n"
        "DP-2 connected (normal left inverted right x axis y axis)\n"
        "DP-3 disconnected (normal left inverted right x axis y axis)\n"
        "screen connected 1600x900+0+0 0mm x 0mm\n";
    EXPECT_EQ(
        ParseXrandr(report),
        (Outputs{
            {"eDP-1", 2560, 1600}, {"DP-1", 3840, 2160}, {"HDMI-1", 1080, 1920}, {"screen", 1600, 900}}));
    EXPECT_TRUE(ParseXrandr("").empty());
}

// The size comes from the mode marked current, not from the preferred one, and the scale does not
// shrink it (3840x2400 at scale 2). Transform 90 swaps 1920x1080 to 1080x1920, and DP-1 with
// Enabled: no is left out.
TEST(Outputs, WlrRandrReport) {
    const std::string report =
        "eDP-1 \"Sharp Corporation 0x1234 (eDP-1)\"\n"
        "  Enabled: yes\n"
        "  Modes:\n"
        "    3840x2400 px, 59.994 Hz (preferred, current)\n"
        "    1920x1200 px, 59.950 Hz\n"
        "  Position: 0,0\n"
        "  Transform: normal\n"
        "  Scale: 2.000000\n"
        "HDMI-A-1 \"Dell\"\n"
        "  Enabled: yes\n"
        "  Modes:\n"
        "    1920x1080 px, 60.000000 Hz (current)\n"
        "  Transform: 90\n"
        "DP-1 \"Off\"\n"
        "  Enabled: no\n"
        "  Modes:\n"
        "    2560x1440 px, 60.000000 Hz (preferred, current)\n";
    EXPECT_EQ(ParseWlrRandr(report), (Outputs{{"eDP-1", 3840, 2400}, {"HDMI-A-1", 1080, 1920}}));
}

TEST(Outputs, SwayAndHyprlandReports) {
    const std::string sway =
        R"([{"name":"eDP-1","active":true,"scale":2.0,"transform":"normal",)"
        R"("rect":{"width":1920,"height":1200},"current_mode":{"width":3840,"height":2400,"refresh":60000}},)"
        R"({"name":"DP-1","active":true,"transform":"270","current_mode":{"width":2560,"height":1440}},)"
        R"({"name":"DP-2","active":false,"current_mode":{"width":5120,"height":2880}}])";
    // sway's current_mode is used, not the scaled rect of 1920x1200. Transform 270 swaps the
    // sides, and an inactive output is dropped.
    EXPECT_EQ(ParseSwayOutputs(sway), (Outputs{{"eDP-1", 3840, 2400}, {"DP-1", 1440, 2560}}));

    const std::string hypr = R"([{"name":"DP-1","width":2560,"height":1440,"scale":1.25,"transform":0},)"
                             R"({"name":"HDMI-A-1","width":1920,"height":1080,"transform":1},)"
                             R"({"name":"DP-2","width":5120,"height":2880,"disabled":true}])";
    // In the hyprctl report, transform 1 swaps the sides, the scale is ignored and a disabled
    // monitor is dropped. Unreadable input gives an empty list.
    EXPECT_EQ(ParseHyprMonitors(hypr), (Outputs{{"DP-1", 2560, 1440}, {"HDMI-A-1", 1080, 1920}}));

    EXPECT_TRUE(ParseSwayOutputs("not json").empty());
    EXPECT_TRUE(ParseHyprMonitors("").empty());
}

TEST(Outputs, LargestByPixels) {
    // Outputs are compared by pixel count: b has 3840*2160 = 8,294,400, ahead of a with 4,096,000
    // and c with 4,000,000, although c is the widest. An empty list gives an unnamed 0x0 output.
    EXPECT_EQ(LargestOutput({}), (OutputMode{"", 0, 0}));
    EXPECT_EQ(LargestOutput({{"a", 2560, 1600}, {"b", 3840, 2160}, {"c", 4000, 1000}}),
              (OutputMode{"b", 3840, 2160}));
}

class SessionOutputs : public test::FakeDesktopHome {};

TEST_F(SessionOutputs, TheSessionsOwnToolIsAskedFirst) {
    const std::pair<const char*, const char*> reports[] = {
        {"swaymsg", R"([{"name":"S","active":true,"current_mode":{"width":800,"height":600}}])"},
        {"hyprctl", R"([{"name":"H","width":700,"height":500}])"},
        {"wlr-randr", "W\n  Modes:\n    640x480 px, 60 Hz (current)\n"},
        {"xrandr", "X connected 320x200+0+0\n"},
    };
    // Every tool prints its own report, so the name in the result tells which tool was asked.
    for (const auto& [tool, report] : reports) {
        fakeTool(tool, "printing");
        toolReport(tool, report);
    }
    const struct {
        const char* why;
        std::vector<const char*> variables;
        Outputs expected;
    } cases[] = {
        {"nothing", {}, {}},
        {"X11", {"DISPLAY"}, {{"X", 320, 200}}},
        {"Wayland before Xwayland", {"WAYLAND_DISPLAY", "DISPLAY"}, {{"W", 640, 480}}},
        {"sway", {"SWAYSOCK", "WAYLAND_DISPLAY", "DISPLAY"}, {{"S", 800, 600}}},
        {"Hyprland", {"HYPRLAND_INSTANCE_SIGNATURE", "WAYLAND_DISPLAY"}, {{"H", 700, 500}}},
    };
    // Each case sets only its own variables, and only their presence matters, since the value is
    // x. SWAYSOCK or HYPRLAND_INSTANCE_SIGNATURE picks that compositor's tool over wlr-randr and
    // xrandr, WAYLAND_DISPLAY picks wlr-randr over xrandr, and no variable gives no outputs.
    for (const auto& c : cases) {
        clearDesktop();
        for (const char* v : c.variables)
            setenv(v, "x", 1);
        EXPECT_EQ(ConnectedOutputs(), c.expected) << c.why;
    }

    // A tool that fails leaves the next one to answer.
    fakeTool("wlr-randr", "failing");
    clearDesktop();
    setenv("WAYLAND_DISPLAY", "x", 1);
    setenv("DISPLAY", ":0", 1);
    EXPECT_EQ(ConnectedOutputs(), (Outputs{{"X", 320, 200}}));
}

}  // namespace
}  // namespace zim
