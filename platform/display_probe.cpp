/*
 * Answers the header's questions by asking the session directly. Each display probe loads the
 * client library with dlopen, looks up its connect and disconnect functions, opens one connection
 * to the default display and closes it again. Each plugin probe looks for a matching file in the
 * folders where Qt searches for platform plugins. UsableWindowPlatform tries Wayland and then X.
 * ChosenPlatformUsable walks a QT_QPA_PLATFORM list and stops at the first entry that could start.
 */
#include "platform/display_probe.h"

#include <dlfcn.h>

#include <QDir>
#include <QLibraryInfo>
#include <QString>
#include <QStringList>

#include <cstdlib>
#include <sstream>

namespace zim {

namespace {

// The client libraries are opened at run time: the programs do not link them, and where one
// is missing Qt's plugin that needs it cannot load either.
class SharedLibrary {
public:
    // RTLD_NOW resolves every symbol while loading, so a library with unresolved dependencies
    // fails to open here; symbol() then yields null instead of failing at a later call.
    explicit SharedLibrary(const char* name) : handle_(::dlopen(name, RTLD_NOW | RTLD_LOCAL)) {}
    ~SharedLibrary() {
        if (handle_)
            ::dlclose(handle_);
    }
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Function is the plain function type, such as int(Connection*); the result is null when the
    // library did not open or does not export the name.
    template <class Function>
    Function* symbol(const char* name) const {
        return handle_ ? reinterpret_cast<Function*>(::dlsym(handle_, name)) : nullptr;
    }

private:
    void* handle_;
};

// An empty variable counts as unset, just like a missing one.
bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// The order is QT_QPA_PLATFORM_PLUGIN_PATH taken as a folder itself, then each entry of
// QT_PLUGIN_PATH with "/platforms" appended, then Qt's built-in plugins path. For example,
// QT_PLUGIN_PATH=/a:/b adds /a/platforms and /b/platforms.
QStringList PluginFolders() {
    QStringList folders;
    if (IsSet("QT_QPA_PLATFORM_PLUGIN_PATH"))
        folders << QString::fromLocal8Bit(std::getenv("QT_QPA_PLATFORM_PLUGIN_PATH"));
    if (IsSet("QT_PLUGIN_PATH")) {
        for (const QString& f : QString::fromLocal8Bit(std::getenv("QT_PLUGIN_PATH")).split(QLatin1Char(':')))
            folders << f + QStringLiteral("/platforms");
    }
    folders << QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms");
    return folders;
}

}  // namespace

bool XDisplayAnswers() {
    if (!IsSet("DISPLAY"))
        return false;
    // Only declared, never defined: it just gives the xcb handle a pointer type.
    struct Connection;
    const SharedLibrary xcb("libxcb.so.1");
    auto* connect = xcb.symbol<Connection*(const char*, int*)>("xcb_connect");
    auto* hasError = xcb.symbol<int(Connection*)>("xcb_connection_has_error");
    auto* disconnect = xcb.symbol<void(Connection*)>("xcb_disconnect");
    if (!connect || !hasError || !disconnect)
        return false;
    // A null display name makes xcb read DISPLAY, and a null screen pointer ignores the screen
    // number.
    Connection* c = connect(nullptr, nullptr);
    if (!c)
        return false;
    const bool ok = hasError(c) == 0;
    // A failed connection is an object too and must be given back.
    disconnect(c);
    return ok;
}

bool WaylandDisplayAnswers() {
    // Without WAYLAND_DISPLAY the library would try "wayland-0"; Qt does not, it takes the
    // session for X11 then.
    if (!IsSet("WAYLAND_DISPLAY"))
        return false;
    struct Display;
    const SharedLibrary wayland("libwayland-client.so.0");
    auto* connect = wayland.symbol<Display*(const char*)>("wl_display_connect");
    auto* disconnect = wayland.symbol<void(Display*)>("wl_display_disconnect");
    if (!connect || !disconnect)
        return false;
    Display* d = connect(nullptr);
    if (!d)
        return false;
    disconnect(d);
    return true;
}

bool QtPlatformPluginInstalled(const std::string& prefix) {
    const QString start = QString::fromStdString(prefix);
    for (const QString& folder : PluginFolders()) {
        // The pattern is the prefix followed by "*.so", so "libqxcb" matches libqxcb.so; the first
        // folder with a match is enough.
        const QStringList files = QDir(folder).entryList({start + QStringLiteral("*.so")}, QDir::Files);
        if (!files.isEmpty())
            return true;
    }
    return false;
}

std::string UsableWindowPlatform() {
    if (WaylandDisplayAnswers() && QtPlatformPluginInstalled("libqwayland"))
        return "wayland";
    if (XDisplayAnswers() && QtPlatformPluginInstalled("libqxcb"))
        return "xcb";
    return {};
}

bool ChosenPlatformUsable(const std::string& qtPlatforms) {
    std::istringstream names(qtPlatforms);
    for (std::string entry; std::getline(names, entry, ';');) {
        // Without ':', find returns npos and the whole entry is kept. For "wayland-egl:opt;xcb",
        // the first name is "wayland-egl", which matches the wayland branch; if Wayland does not
        // answer, xcb is tried next. An empty list, or one made only of ";", returns false.
        const std::string name = entry.substr(0, entry.find(':'));
        if (name.empty())
            continue;
        if (name == "xcb") {
            if (XDisplayAnswers() && QtPlatformPluginInstalled("libqxcb"))
                return true;
        } else if (name.rfind("wayland", 0) == 0) {
            if (WaylandDisplayAnswers() && QtPlatformPluginInstalled("libqwayland"))
                return true;
        } else {
            // offscreen, minimal, vnc, eglfs, linuxfb: Qt starts them without a session.
            return true;
        }
    }
    return false;
}

}  // namespace zim
