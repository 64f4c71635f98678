// The display program as a user's session runs it, against real components started by the
// tests: a stale or unusable display, an X server whose root window the program sets itself,
// one of 16 bits where feh shows the wallpaper, GNOME's settings in dconf on a session bus, and
// a notification server that receives the program's messages.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <filesystem>
#include <string>
#include <vector>

#include "support/ci.h"
#include "support/gui_support.h"
#include "support/program_run.h"
#include "support/session_bus.h"
#include "support/wallpaper_run.h"
#include "support/xvfb.h"

namespace zim {
namespace {

namespace fs = std::filesystem;

[[maybe_unused]] ::testing::Environment* const kApp =
    ::testing::AddGlobalTestEnvironment(new test::ApplicationEnvironment<QCoreApplication>);

using test::ProgramRun;

// Runs the built program in the test's environment.
ProgramRun RunDisplayProgram(const QStringList& arguments) {
    return test::RunBuiltProgram(QStringLiteral(ZIM_DISPLAY_EXE), arguments,
                                 QProcessEnvironment::systemEnvironment());
}

class RealDesktop : public test::WallpaperRunHome {
protected:
    void writeData(const test::Keys& keys) {
        test::Keys all = {{"Ausgabeverzeichnis", out_}, {"AusgabeAls", "0"}, {"Modus", "0"}};
        for (const auto& [k, v] : keys)
            all[k] = v;
        WriteIni(dataFile_, all, "");
    }
    std::string bmp() const { return out_ + "zimWandblatt.bmp"; }

    // A missing component skips the test on a developer's machine and fails it in CI.
    void unavailable(const std::string& why) {
        if (test::RunningInCi())
            FAIL() << why;
        GTEST_SKIP() << why;
    }

    // Puts the installed program on the fake desktop's PATH.
    bool realTool(const std::string& name) {
        const std::string path = test::SystemTool(name);
        if (path.empty())
            return false;
        fs::create_symlink(path, toolPath(name));
        return true;
    }
};

// Qt's plugin message and its abort (exit 134) must never be seen, whatever the session's
// display variables say: the program paints offscreen.
TEST_F(RealDesktop, TheProgramPaintsOffscreenWhateverDisplayTheSessionNames) {
    writeData({{"Breite", "320"}, {"Hoehe", "200"}});
    const std::string staleSocket = root() + "no-compositor";
    const struct {
        const char* why;
        std::vector<std::pair<const char*, std::string>> variables;
    } cases[] = {
        {"a timer job's stale DISPLAY", {{"DISPLAY", ":97"}}},
        {"Wayland without a compositor", {{"WAYLAND_DISPLAY", staleSocket}}},
        {"Wayland chosen for Qt", {{"WAYLAND_DISPLAY", staleSocket}, {"QT_QPA_PLATFORM", "wayland"}}},
        {"xcb chosen for Qt on a stale DISPLAY", {{"DISPLAY", ":97"}, {"QT_QPA_PLATFORM", "xcb"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        test::ScopedEnvironment environment;
        for (const auto& [name, value] : c.variables)
            environment.set(name, value);
        fs::remove(bmp());
        const ProgramRun run = RunDisplayProgram({"/Systemdatum=10.01.2024"});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err.find("platform plugin"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("qt.qpa"), std::string::npos) << run.err;
        EXPECT_EQ(QImage(QString::fromStdString(bmp())).size(), QSize(320, 200));
    }
}

// Xvfb without a desktop: the program puts the wallpaper it painted on the root window itself,
// sized for the monitor that xrandr reports, names the pixmap for compositors and terminals,
// and a second run replaces it and frees the first.
TEST_F(RealDesktop, TheRootWindowShowsTheWallpaperAndASecondRunReplacesIt) {
    const test::XvfbServer x(640, 400);
    if (x.display().empty())
        return unavailable(x.why());
    if (!realTool("xrandr"))
        return unavailable("xrandr is not installed");
    clearDesktop();
    setenv("DISPLAY", x.display().c_str(), 1);
    const test::XConnection xcb(x.display());
    ASSERT_TRUE(xcb.ok());

    uint32_t before = 0;
    for (const QRgb background : {qRgb(200, 30, 30), qRgb(30, 60, 220)}) {
        SCOPED_TRACE(test::ColorText(background));
        writeData({{"FarbeHG", test::ColorText(background)}});
        const ProgramRun run = RunDisplayProgram({"/Systemdatum=10.01.2024"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(QImage(QString::fromStdString(bmp())).size(), QSize(640, 400));

        const test::RootPixels screen = test::ReadRootWindow(x.display(), root());
        ASSERT_EQ(screen.error, "");
        ASSERT_EQ(screen.width, 640);
        // Corners outside the calendar show the background colour, exactly: the pixels went as painted.
        for (const auto& [px, py] : {std::pair{3, 3}, {636, 3}, {3, 396}}) {
            EXPECT_TRUE(test::Near(screen.at(px, py) | 0xff000000u, background, 2))
                << px << "," << py << ": " << std::hex << screen.at(px, py);
        }
        const test::RootPixmaps pixmaps = xcb.rootPixmaps();
        EXPECT_NE(pixmaps.xrootpmap, 0u);
        EXPECT_EQ(pixmaps.esetroot, pixmaps.xrootpmap);
        EXPECT_TRUE(xcb.pixmapExists(pixmaps.xrootpmap)) << "kept after the program ended";
        if (before != 0) {
            EXPECT_NE(pixmaps.xrootpmap, before);
            EXPECT_FALSE(xcb.pixmapExists(before)) << "the pixmap before is freed";
        }
        before = pixmaps.xrootpmap;
        // Nothing was handed to a tool: no copy beside the wallpaper file.
        EXPECT_EQ(FilesIn(out_), std::vector<std::string>{"zimWandblatt.bmp"});
    }
}

// An X server of 16 bits, whose pixels are not ours: feh shows the wallpaper, and a second run
// replaces it.
TEST_F(RealDesktop, FehShowsTheWallpaperOnAnXServerOf16BitsAndASecondRunReplacesIt) {
    const test::XvfbServer x(640, 400, 16);
    if (x.display().empty())
        return unavailable(x.why());
    for (const char* tool : {"feh", "xrandr"}) {
        if (!realTool(tool))
            return unavailable(std::string(tool) + " is not installed");
    }
    clearDesktop();
    setenv("DISPLAY", x.display().c_str(), 1);

    const struct {
        QRgb background;
        const char* handed;
    } runs[] = {{qRgb(200, 30, 30), "zimWandblatt-a.bmp"}, {qRgb(30, 60, 220), "zimWandblatt-b.bmp"}};
    for (const auto& r : runs) {
        SCOPED_TRACE(test::ColorText(r.background));
        // No "Breite" and "Hoehe": the size of the monitor.
        writeData({{"FarbeHG", test::ColorText(r.background)}});
        const ProgramRun run = RunDisplayProgram({"/Systemdatum=10.01.2024"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(QImage(QString::fromStdString(bmp())).size(), QSize(640, 400));

        const test::RootPixels screen = test::ReadRootWindow(x.display(), root());
        ASSERT_EQ(screen.error, "");
        ASSERT_EQ(screen.width, 640);
        // Corners outside the calendar show the background colour.
        for (const auto& [px, py] : {std::pair{3, 3}, {636, 3}, {3, 396}}) {
            EXPECT_TRUE(test::Near(screen.at(px, py) | 0xff000000u, r.background, 10))
                << px << "," << py << ": " << std::hex << screen.at(px, py);
        }
        // Only the copy on the screen is kept beside the wallpaper file.
        EXPECT_EQ(FilesIn(out_), (std::vector<std::string>{r.handed, "zimWandblatt.bmp"}));
    }
}

// GNOME: the keys are written in dconf through the session bus, as GNOME's own settings read
// them back; a desktop whose settings service is gone keeps the copy it shows.
TEST_F(RealDesktop, GnomeSettingsInDconfNameTheCopyTheDesktopShows) {
    fs::create_directories(root() + "bus");
    test::SessionBus bus(root() + "bus");
    if (bus.address().empty())
        return unavailable(bus.why());
    test::DconfService dconf(bus.address());
    if (!dconf.running())
        return unavailable(dconf.why());
    const std::string gsettings = test::SystemTool("gsettings");
    if (gsettings.empty())
        return unavailable("gsettings is not installed (libglib2.0-bin)");
    test::ScopedEnvironment environment;
    // GIO's own choice of backend: dconf.
    for (const char* name : {"GIO_EXTRA_MODULES", "GSETTINGS_BACKEND", "GSETTINGS_SCHEMA_DIR"})
        environment.unset(name);
    environment.set("DBUS_SESSION_BUS_ADDRESS", bus.address());
    environment.set("XDG_CURRENT_DESKTOP", "GNOME");
    const auto key = [&gsettings](const char* name) {
        QProcess get;
        get.start(QString::fromStdString(gsettings), {"get", "org.gnome.desktop.background", name});
        get.waitForFinished(10000);
        return get.readAllStandardOutput().trimmed().toStdString();
    };

    for (const char* handed : {"zimWandblatt-a.bmp", "zimWandblatt-b.bmp"}) {
        SCOPED_TRACE(handed);
        writeData({{"Breite", "320"}, {"Hoehe", "200"}});
        const ProgramRun run = RunDisplayProgram({"/Systemdatum=10.01.2024"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string uri = "'file://" + out_ + handed + "'";
        EXPECT_EQ(key("picture-uri"), uri);
        EXPECT_EQ(key("picture-uri-dark"), uri);
        EXPECT_EQ(key("picture-options"), "'centered'");
        EXPECT_EQ(FilesIn(out_), (std::vector<std::string>{handed, "zimWandblatt.bmp"}));
    }

    // The settings service gone: the change is refused, the copy shown stays and the new one goes.
    dconf.stop();
    const ProgramRun run = RunDisplayProgram({"/Systemdatum=11.01.2024"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(key("picture-uri"), "'file://" + out_ + "zimWandblatt-b.bmp'");
    EXPECT_EQ(FilesIn(out_), (std::vector<std::string>{"zimWandblatt-b.bmp", "zimWandblatt.bmp"}));
}

// The messages reach a logged-in user as notifications; without a server, standard error.
TEST_F(RealDesktop, MessagesBecomeDesktopNotificationsOnTheSessionBus) {
    fs::create_directories(root() + "bus");
    test::SessionBus bus(root() + "bus");
    if (bus.address().empty())
        return unavailable(bus.why());
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
    const std::string missing = "Das Verzeichnis\n\nwurde nicht gefunden.";

    {
        test::NotificationServer server(bus.address(), {QStringLiteral("body")});
        ASSERT_TRUE(server.start());
        // No data file yet: the output folder is missing.
        const ProgramRun run = RunDisplayProgram({});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, "");
        const auto shown = server.shown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].summary.toStdString(), "zimWandblatt: Fehler");
        EXPECT_EQ(shown[0].body.toStdString(), missing);
    }

    // The bus without a notification server.
    const ProgramRun run = RunDisplayProgram({});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("Fehler: " + missing), std::string::npos) << run.err;
}

}  // namespace
}  // namespace zim
