#pragma once
// Desktop notifications (org.freedesktop.Notifications) on the user's session bus. Used by the
// programs that run without a window, so that a logged-in user still learns of a failure.

#include <string>

namespace zim {

// The address of the user's session bus: DBUS_SESSION_BUS_ADDRESS when set, else the bus
// socket of the user's runtime folder ($XDG_RUNTIME_DIR/bus, then /run/user/<uid>/bus) when it
// exists; empty when there is none. Never starts a bus.
std::string SessionBusAddress();

// Shows a notification with the summary and the body (plain text; it is escaped for servers
// that read markup). True when a notification server accepted it; false without a session bus,
// without a server, or when the server did not answer within a few seconds. Never throws.
bool NotifyDesktop(const std::string& summary, const std::string& body);

}  // namespace zim
