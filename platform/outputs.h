#pragma once
// The monitors of the session as the desktop's own tools report them, in physical pixels:
// xrandr on X11, swaymsg, hyprctl or wlr-randr on Wayland. A program that paints offscreen
// learns the screen from them, and XFCE's wallpaper properties are named after them.

#include <chrono>
#include <string>
#include <vector>

namespace zim {

struct OutputMode {
    std::string name;  // as the tool names it ("HDMI-1", "eDP-1")
    int width = 0;     // current mode, physical pixels, turned as the monitor is turned
    int height = 0;
    bool operator==(const OutputMode&) const = default;
};

// The connected, active outputs; the first tool that answers wins. Empty when none answers.
// A tool that does not answer within `timeout` is killed.
std::vector<OutputMode> ConnectedOutputs(std::chrono::milliseconds timeout = std::chrono::seconds(3));

// The output with the most pixels; 0 x 0 for none.
OutputMode LargestOutput(const std::vector<OutputMode>& outputs);

// The readers of the tools' reports, for the tests.
std::vector<OutputMode> ParseXrandr(const std::string& text);        // xrandr --query
std::vector<OutputMode> ParseWlrRandr(const std::string& text);      // wlr-randr
std::vector<OutputMode> ParseSwayOutputs(const std::string& json);   // swaymsg -t get_outputs -r
std::vector<OutputMode> ParseHyprMonitors(const std::string& json);  // hyprctl monitors -j

}  // namespace zim
