#pragma once
// Installing a wallpaper file: the registry values in zimWandblatt/registry.ini and the
// picture on the running desktop, shown with that desktop's own tool. Tools run with an
// argument vector (never a shell) and a time limit; a missing desktop, a missing tool or a
// failing tool changes nothing and is not reported.

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace zim {

// Writes a PNG copy of the picture `from` to `to`; true on success. Supplied by the picture
// code, which has the image codecs that this library does not link.
using PngConverter = std::function<bool(const std::string& from, const std::string& to)>;

// Hands a script to the Plasma shell (evaluateScript).
using PlasmaScriptSender = std::function<void(const std::string& script)>;

struct WallpaperOptions {
    // "WallpaperBefehl" of the data file: run instead of the desktop's tool; %f is the file.
    std::string userCommand;
    // For tools that cannot show BMP files; without it they get the BMP file as it is.
    PngConverter convertToPng;
    // Empty: the D-Bus call to org.kde.plasmashell.
    PlasmaScriptSender sendPlasmaScript;
    // A tool still running after this is killed, and no further tool is started.
    std::chrono::milliseconds toolTimeout{10000};
};

// Writes `Wallpaper` = file and `TileWallpaper` = "1"/"0" into registry.ini and shows the
// file on the running desktop. Never throws.
void InstallWallpaperFile(const std::string& file, bool tile, const WallpaperOptions& options);
void InstallWallpaperFile(const std::string& file, bool tile, const std::string& userCommand);

// Desktops in the order in which they win when several names are given.
enum class DesktopKind { None, Kde, Cinnamon, Mate, Xfce, Lxqt, Lxde, Gnome, Hyprland, Sway, Wayland, X11 };

using Environment = std::map<std::string, std::string>;

// The process environment as a map.
Environment CurrentEnvironment();
// The running desktop from XDG_CURRENT_DESKTOP, XDG_SESSION_DESKTOP, DESKTOP_SESSION,
// KDE_FULL_SESSION, SWAYSOCK, HYPRLAND_INSTANCE_SIGNATURE, WAYLAND_DISPLAY and DISPLAY.
DesktopKind DetectDesktop(const Environment& env);

// Splits a command line into words at blanks; double quotes group blanks into a word and
// are dropped. No other shell syntax is interpreted.
std::vector<std::string> SplitCommandLine(const std::string& command);

}  // namespace zim
