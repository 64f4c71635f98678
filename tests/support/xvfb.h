#pragma once
// A real X server for the tests: Xvfb on a display number of its own choosing, started by the
// object and stopped with it, and the pixels of its root window as the screen shows them.
// Header-only; the pixels come as a plain RGB buffer so that no Qt module is needed. The root
// window's pixmap properties are read through xcb (the test links it).

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/ci.h"

namespace zim::test {

class XvfbServer {
public:
    XvfbServer(int width, int height, int depth = 24) {
        xvfb_.setProgram(QString::fromStdString(SystemTool("Xvfb")));
        // -displayfd 1: Xvfb picks a free display number and writes it when it is ready.
        // -noreset: as in a session, the root window keeps its background when the last
        // client (the wallpaper tool) has gone.
        xvfb_.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                            QStringLiteral("0"), QStringLiteral("%1x%2x%3").arg(width).arg(height).arg(depth),
                            QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")});
        xvfb_.start();
        if (!xvfb_.waitForStarted(10000)) {
            why_ = "Xvfb could not be started: " + xvfb_.errorString().toStdString();
            return;
        }
        QByteArray number;
        while (!number.contains('\n') && xvfb_.waitForReadyRead(20000))
            number += xvfb_.readAllStandardOutput();
        if (number.trimmed().isEmpty()) {
            why_ = "Xvfb reported no display: " + xvfb_.readAllStandardError().toStdString();
            return;
        }
        display_ = ":" + number.trimmed().toStdString();
    }
    ~XvfbServer() {
        if (xvfb_.state() != QProcess::NotRunning) {
            xvfb_.terminate();
            if (!xvfb_.waitForFinished(5000)) {
                xvfb_.kill();
                xvfb_.waitForFinished(5000);
            }
        }
    }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // Ends the server at once, as a crash of the display would: its clients lose their connection.
    void kill() {
        xvfb_.kill();
        xvfb_.waitForFinished(5000);
    }

    // ":<n>", empty when the server did not start; why() says why.
    const std::string& display() const { return display_; }
    const std::string& why() const { return why_; }

private:
    QProcess xvfb_;
    std::string display_;
    std::string why_;
};

// The root window of a display as ImageMagick's import reads it.
struct RootPixels {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
    std::string error;

    uint32_t at(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * width + x) * 3;
        return (uint32_t{rgb[i]} << 16) | (uint32_t{rgb[i + 1]} << 8) | rgb[i + 2];
    }
};

// Reads the screen through a binary PPM written into `folder`.
inline RootPixels ReadRootWindow(const std::string& display, const std::string& folder) {
    RootPixels r;
    const std::string file = folder + "/root.ppm";
    QProcess import;
    import.setProgram(QString::fromStdString(SystemTool("import")));
    import.setArguments({QStringLiteral("-display"), QString::fromStdString(display),
                         QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("-depth"),
                         QStringLiteral("8"), QString::fromStdString("ppm:" + file)});
    import.start();
    if (!import.waitForFinished(30000) || import.exitCode() != 0) {
        r.error = "import failed: " + import.readAllStandardError().toStdString();
        return r;
    }
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    in >> magic >> r.width >> r.height >> maxValue;
    in.get();
    if (magic != "P6" || maxValue != 255 || r.width <= 0 || r.height <= 0) {
        r.error = "not a binary PPM of 8-bit samples";
        return r;
    }
    r.rgb.resize(static_cast<size_t>(r.width) * r.height * 3);
    in.read(reinterpret_cast<char*>(r.rgb.data()), static_cast<std::streamsize>(r.rgb.size()));
    if (!in)
        r.error = "short PPM";
    return r;
}

// The pixmaps the root window's _XROOTPMAP_ID and ESETROOT_PMAP_ID name (0 when unset), and
// whether a pixmap still exists on the server.
struct RootPixmaps {
    uint32_t xrootpmap = 0;
    uint32_t esetroot = 0;
};

class XConnection {
public:
    explicit XConnection(const std::string& display) : c_(xcb_connect(display.c_str(), nullptr)) {}
    ~XConnection() { xcb_disconnect(c_); }
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    bool ok() const { return xcb_connection_has_error(c_) == 0; }

    RootPixmaps rootPixmaps() const { return {property("_XROOTPMAP_ID"), property("ESETROOT_PMAP_ID")}; }

    bool pixmapExists(uint32_t pixmap) const {
        xcb_generic_error_t* error = nullptr;
        auto* reply = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, pixmap), &error);
        std::free(error);
        const bool exists = reply != nullptr;
        std::free(reply);
        return exists;
    }

private:
    uint32_t property(const char* name) const {
        auto* atom = xcb_intern_atom_reply(
            c_, xcb_intern_atom(c_, 1, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        if (atom == nullptr)
            return 0;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        auto* reply = xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, root, atom->atom, XCB_ATOM_PIXMAP, 0, 1), nullptr);
        std::free(atom);
        uint32_t value = 0;
        if (reply != nullptr && xcb_get_property_value_length(reply) == 4)
            std::memcpy(&value, xcb_get_property_value(reply), 4);
        std::free(reply);
        return value;
    }

    xcb_connection_t* c_;
};

}  // namespace zim::test
