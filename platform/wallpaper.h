#pragma once
// Installing a wallpaper file: the registry values in zimWandblatt/registry.ini and the
// picture on the running desktop, set through that desktop's own interface: GSettings in this
// process (GNOME, Budgie, Cinnamon, MATE), D-Bus (XFCE's xfconf, KDE's Plasma shell), the X
// root window through xcb where no desktop runs; a tool (argument vector, never a shell) only
// where no interface exists. A missing desktop or a failing one changes nothing and is not
// reported.

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/root_window.h"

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
    // The time the desktop has to take the picture. A tool still running then is killed and
    // no further one started; the outcome is then unknown, so the copy handed over and the one
    // shown before are both kept, and the next run that succeeds removes what no setting names.
    std::chrono::milliseconds toolTimeout{10000};
    // The finished wallpaper's pixels, when the caller still has them: set on the X root
    // window without decoding the file again. Without them a tool shows the file.
    RootPicture pixels;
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
