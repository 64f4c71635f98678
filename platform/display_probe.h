#pragma once
// Whether a program can open windows: which display server of the session answers, and whether
// Qt has the platform plugin to reach it. Asked before the application object is made, because
// Qt aborts the whole program when its platform cannot start.

#include <string>

namespace zim {

// The X server named by DISPLAY accepts a connection (authorisation included).
bool XDisplayAnswers();
// The Wayland compositor named by WAYLAND_DISPLAY (or its default socket) accepts a connection.
bool WaylandDisplayAnswers();
// Qt's platform plugin whose file name begins with `prefix` ("libqxcb", "libqwayland") is
// installed in one of Qt's plugin folders.
bool QtPlatformPluginInstalled(const std::string& prefix);

// What QT_QPA_PLATFORM should be for a program with windows: "wayland" or "xcb" when that
// display answers and its plugin is there (Wayland first, as the session's own display);
// empty when no display can show a window.
std::string UsableWindowPlatform();

// True when a program with windows can start on the platforms of `qtPlatforms` (a value of
// QT_QPA_PLATFORM: names separated by ";", each perhaps followed by ":options"): at least one
// of them is not a display server (such as offscreen or vnc), or its display answers.
bool ChosenPlatformUsable(const std::string& qtPlatforms);

}  // namespace zim
