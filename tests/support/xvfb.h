#pragma once
// A real X server for the tests: Xvfb on a display number of its own choosing, started by the
// object and stopped with it, and the pixels of its root window as the screen shows them.
// Header-only; the pixels come as a plain RGB buffer so that no Qt module is needed.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/ci.h"

namespace zim::test {

class XvfbServer {
public:
    XvfbServer(int width, int height) {
        xvfb_.setProgram(QString::fromStdString(SystemTool("Xvfb")));
        // -displayfd 1: Xvfb picks a free display number and writes it when it is ready.
        // -noreset: as in a session, the root window keeps its background when the last
        // client (the wallpaper tool) has gone.
        xvfb_.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                            QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(width).arg(height),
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

}  // namespace zim::test
