/*
 * Tests RunProgram and RunWindowlessProgram. They answer --help and --version, refuse a program
 * with windows when no display works, and otherwise create an application object, run the given
 * program and return its exit code. Start drives either helper with a built argv, captured
 * standard streams and a program that only records what it found. That program returns 7, so a run
 * can be told apart from an early exit. The fixture starts without QT_QPA_PLATFORM, and the cases
 * check that the environment, the application object and the message presenter are left as they
 * were.
 */
#include "controls/program_start.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "controls/application.h"
#include "controls/windowless_start.h"
#include "platform/display_probe.h"
#include "platform/scope_guard.h"
#include "support/ci.h"
#include "support/test_support.h"
#include "support/xvfb.h"

namespace zim {
namespace {

// The helpers must print exactly this to standard error when no display is usable.
const char* const kNoDisplay = "prog: kein Bildschirm\n";

enum class Kind { WithWindows, Windowless };

ProgramStart TestStart(Kind kind) {
    ProgramStart start;
    start.help = "Aufruf: prog\n";
    start.version = "prog 1.0";
    start.name = QStringLiteral("Prüfprogramm");
    // Windowless selects the offscreen start, with no display needed.
    start.windowless = kind == Kind::Windowless;
    start.noDisplayMessage = kNoDisplay;
    return start;
}

struct StartRun {
    // exitCode stays -1 and ran stays false unless the helper returns and the program is actually
    // called.
    int exitCode = -1;
    bool ran = false;
    std::string out;
    std::string err;
    // Seen by the program while it ran.
    bool application = false;
    QString name;
    QString platform;
    bool notifies = false;
    bool widgets = false;
    // QT_NO_GLIB as the program (and the tools it starts) saw it.
    bool noGlib = false;
    // Messages shown while an event handler threw, with the presenter the program had.
    std::vector<test::RecordingPresenter::Message> handlerMessages;
};

enum class Runner { RunProgram, RunWindowlessProgram };

// Starts a program whose run only records what it found, with standard output and error
// captured.
// With `throwInHandler`, an event handler of the running program throws; its messages are
// recorded instead of sent.
StartRun Start(const ProgramStart& start, std::vector<std::string> arguments,
               Runner runner = Runner::RunProgram, bool throwInHandler = false) {
    // argv[0] is the program name. The strings in arguments must outlive argv, whose pointers
    // point into them.
    arguments.insert(arguments.begin(), "prog");
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    // argv ends with a null pointer, as main's does, while argc counts only the real arguments.
    argv.push_back(nullptr);
    int argc = static_cast<int>(arguments.size());

    std::ostringstream out;
    std::ostringstream err;
    // Redirects the process-wide streams. The guard restores the old buffers even if the helper
    // throws, so later output never goes to a destroyed ostringstream.
    std::streambuf* const oldOut = std::cout.rdbuf(out.rdbuf());
    std::streambuf* const oldErr = std::cerr.rdbuf(err.rdbuf());
    StartRun run;
    {
        const ScopeGuard restore([&] {
            std::cout.rdbuf(oldOut);
            std::cerr.rdbuf(oldErr);
        });
        const auto program = [&run, throwInHandler] {
            run.ran = true;
            // The casts tell the project's Application and the widgets' QApplication apart from a
            // plain QGuiApplication.
            run.application = dynamic_cast<Application*>(QCoreApplication::instance()) != nullptr;
            run.widgets = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
            run.noGlib = std::getenv("QT_NO_GLIB") != nullptr;
            run.name = QCoreApplication::applicationName();
            run.platform = QGuiApplication::platformName();
            run.notifies = dynamic_cast<NotificationPresenter*>(CurrentMessagePresenter()) != nullptr;
            if (throwInHandler) {
                // Swaps in a recorder so the throwing handlers' messages are captured, then puts
                // the bound presenter back before the helper's own cleanup runs.
                MessagePresenter* const bound = CurrentMessagePresenter();
                test::RecordingPresenter recorder;
                SetMessagePresenter(&recorder);
                QTimer::singleShot(0, [] { throw std::runtime_error("Handler kaputt"); });
                // SilentAbort is expected to show nothing: the tests count a single message, the
                // one from runtime_error.
                QTimer::singleShot(0, [] { throw SilentAbort(); });
                // Runs both posted timers. The exceptions must be caught by the application
                // object, because nothing here catches them.
                QCoreApplication::processEvents();
                SetMessagePresenter(bound);
                run.handlerMessages = recorder.messages;
            }
            // An exit code other than 0 or 1 proves that the program itself ran.
            return 7;
        };
        run.exitCode = runner == Runner::RunProgram ? RunProgram(argc, argv.data(), start, program)
                                                    : RunWindowlessProgram(argc, argv.data(), start, program);
    }
    // Read only after the guard's scope has ended, so the streams are restored first.
    run.out = out.str();
    run.err = err.str();
    return run;
}

// Sets the variable, or clears it for nullptr.
void SetOrClear(const char* name, const char* value) {
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

// No display (the fake desktop clears DISPLAY and WAYLAND_DISPLAY and gives them back
// afterwards) and no platform chosen.
class ProgramStartTest : public test::FakeDesktopHome {
protected:
    // Remembers QT_QPA_PLATFORM and starts without it. TearDown restores or clears it, so a
    // platform set by one case cannot leak into other tests.
    void SetUp() override {
        FakeDesktopHome::SetUp();
        if (const char* platform = std::getenv("QT_QPA_PLATFORM"))
            platform_ = platform;
        unsetenv("QT_QPA_PLATFORM");
    }
    void TearDown() override {
        SetOrClear("QT_QPA_PLATFORM", platform_ ? platform_->c_str() : nullptr);
        FakeDesktopHome::TearDown();
    }

private:
    std::optional<std::string> platform_;
};

TEST_F(ProgramStartTest, HelpAndVersionAreAnsweredWithoutStartingTheProgram) {
    const struct {
        const char* argument;
        const char* out;
    } cases[] = {{"--help", "Aufruf: prog\n"}, {"-h", "Aufruf: prog\n"}, {"--version", "prog 1.0\n"}};
    for (const auto& c : cases) {
        for (const Kind kind : {Kind::WithWindows, Kind::Windowless}) {
            // An unrelated argument before the option does not stop the option from being
            // answered.
            const StartRun run = Start(TestStart(kind), {"/Systemdatum=01.01.2024", c.argument});
            EXPECT_EQ(run.exitCode, 0) << c.argument;
            EXPECT_EQ(run.out, c.out) << c.argument;
            EXPECT_EQ(run.err, "") << c.argument;
            EXPECT_FALSE(run.ran) << c.argument;
        }
    }
    // Answering an option must not leave a platform variable behind.
    EXPECT_EQ(std::getenv("QT_QPA_PLATFORM"), nullptr);
}

// A cron job or timer may carry a DISPLAY of a session that has ended, a Wayland session may
// lack Qt's Wayland plugin: Qt would abort with its own message (exit 134).
TEST_F(ProgramStartTest, WithoutAUsableDisplayAProgramWithWindowsSaysSoAndEndsWith1) {
    // A path in the temporary root that no compositor serves, so this WAYLAND_DISPLAY leads
    // nowhere.
    const std::string staleSocket = root() + "no-compositor";
    const struct {
        const char* why;
        const char* display;
        const char* wayland;
        const char* platform;
    } cases[] = {
        {"nothing set", nullptr, nullptr, nullptr},
        {"stale DISPLAY", ":97", nullptr, nullptr},
        {"stale WAYLAND_DISPLAY", nullptr, staleSocket.c_str(), nullptr},
        {"both stale", ":97", staleSocket.c_str(), nullptr},
        {"xcb chosen on a stale DISPLAY", ":97", nullptr, "xcb"},
        {"wayland chosen without a compositor", nullptr, staleSocket.c_str(), "wayland"},
        {"a list of display platforms", ":97", staleSocket.c_str(), "wayland;xcb"},
    };
    for (const auto& c : cases) {
        SetOrClear("DISPLAY", c.display);
        SetOrClear("WAYLAND_DISPLAY", c.wayland);
        SetOrClear("QT_QPA_PLATFORM", c.platform);
        const StartRun run = Start(TestStart(Kind::WithWindows), {});
        EXPECT_EQ(run.exitCode, 1) << c.why;
        EXPECT_EQ(run.err, kNoDisplay) << c.why;
        EXPECT_EQ(run.out, "") << c.why;
        EXPECT_FALSE(run.ran) << c.why;
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        // The helper may try platforms, but it must leave the user's own choice in the
        // environment.
        EXPECT_EQ(platform ? std::string(platform) : "<unset>", c.platform ? c.platform : "<unset>") << c.why;
    }
}

TEST_F(ProgramStartTest, TheProgramRunsInTheApplicationObjectOnThePlatformItMay) {
    const struct {
        const char* why;
        Kind kind;
        const char* display;   // nullptr: none
        const char* platform;  // QT_QPA_PLATFORM before the start; nullptr: none
        const char* expectedPlatform;
        bool notifies;
    } cases[] = {
        {"windowless without a display", Kind::Windowless, nullptr, nullptr, "offscreen", true},
        {"windowless on a stale display", Kind::Windowless, ":97", nullptr, "offscreen", true},
        {"windowless, xcb chosen", Kind::Windowless, ":97", "xcb", "offscreen", true},
        {"windowless, minimal chosen", Kind::Windowless, nullptr, "minimal", "offscreen", true},
        {"with windows, offscreen chosen", Kind::WithWindows, ":97", "offscreen", "offscreen", false},
        {"with windows, minimal chosen", Kind::WithWindows, nullptr, "minimal", "minimal", false},
        {"with windows, a list ending in offscreen", Kind::WithWindows, ":97", "xcb;offscreen", "offscreen",
         false},
    };
    for (const auto& c : cases) {
        SetOrClear("DISPLAY", c.display);
        SetOrClear("QT_QPA_PLATFORM", c.platform);
        const StartRun run = Start(TestStart(c.kind), {});
        EXPECT_EQ(run.exitCode, 7) << c.why;
        EXPECT_TRUE(run.ran) << c.why;
        EXPECT_TRUE(run.application) << c.why;
        EXPECT_EQ(run.name.toStdString(), "Prüfprogramm") << c.why;
        EXPECT_EQ(run.platform.toStdString(), c.expectedPlatform) << c.why;
        EXPECT_EQ(run.notifies, c.notifies) << c.why;
        EXPECT_EQ(run.err, "") << c.why;
        // The application object is destroyed before the helper returns.
        EXPECT_EQ(QCoreApplication::instance(), nullptr) << c.why;
        // The tools the program starts see the session's own value.
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        // Tools started by the program see the session's own QT_QPA_PLATFORM, not the platform
        // forced for the program.
        EXPECT_EQ(platform ? std::string(platform) : "<unset>", c.platform ? c.platform : "<unset>") << c.why;
        // The notifying presenter is unbound once the helper returns.
        EXPECT_FALSE(dynamic_cast<NotificationPresenter*>(CurrentMessagePresenter())) << c.why;
    }
}

// The display program's start: offscreen as RunProgram starts a windowless program, but in a
// QGuiApplication, so that the program needs no QtWidgets; an exception escaping an event
// handler is still reported.
TEST_F(ProgramStartTest, TheWindowlessStartRunsOffscreenWithoutWidgets) {
    // RunWindowlessProgram answers the options just as RunProgram does.
    for (const char* argument : {"--help", "--version"}) {
        const StartRun run = Start(TestStart(Kind::Windowless), {argument}, Runner::RunWindowlessProgram);
        EXPECT_EQ(run.exitCode, 0) << argument;
        EXPECT_EQ(run.out, argument == std::string("--help") ? "Aufruf: prog\n" : "prog 1.0\n") << argument;
        EXPECT_FALSE(run.ran) << argument;
    }
    const struct {
        const char* why;
        const char* display;
        const char* platform;
    } cases[] = {
        {"without a display", nullptr, nullptr},
        {"on a stale display", ":97", nullptr},
        {"xcb chosen", ":97", "xcb"},
        {"minimal chosen", nullptr, "minimal"},
    };
    for (const auto& c : cases) {
        SetOrClear("DISPLAY", c.display);
        SetOrClear("QT_QPA_PLATFORM", c.platform);
        // With throwing handlers, exactly one error message reaches the recorder: the one from
        // runtime_error.
        const StartRun run = Start(TestStart(Kind::Windowless), {}, Runner::RunWindowlessProgram, true);
        EXPECT_EQ(run.exitCode, 7) << c.why;
        EXPECT_TRUE(run.ran) << c.why;
        EXPECT_FALSE(run.widgets) << c.why;
        // QT_NO_GLIB is not set, neither for the program nor for the tools it starts.
        EXPECT_FALSE(run.noGlib) << c.why;
        EXPECT_EQ(run.name.toStdString(), "Prüfprogramm") << c.why;
        EXPECT_EQ(run.platform.toStdString(), "offscreen") << c.why;
        EXPECT_TRUE(run.notifies) << c.why;
        EXPECT_EQ(run.err, "") << c.why;
        ASSERT_EQ(run.handlerMessages.size(), 1u) << c.why;
        EXPECT_EQ(run.handlerMessages[0].kind, MessageKind::Error) << c.why;
        EXPECT_EQ(run.handlerMessages[0].text, "Handler kaputt") << c.why;
        EXPECT_EQ(QCoreApplication::instance(), nullptr) << c.why;
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        EXPECT_EQ(platform ? std::string(platform) : "<unset>", c.platform ? c.platform : "<unset>") << c.why;
        EXPECT_FALSE(dynamic_cast<NotificationPresenter*>(CurrentMessagePresenter())) << c.why;
    }
    // RunProgram's windowless start is the one of the widgets' application object.
    const StartRun widgets = Start(TestStart(Kind::Windowless), {}, Runner::RunProgram, true);
    // That path creates a QApplication, yet it still reports the handler's exception once.
    EXPECT_TRUE(widgets.widgets);
    EXPECT_EQ(widgets.handlerMessages.size(), 1u);
}

// On a real X server the program with windows gets it, the windowless one still paints offscreen.
TEST_F(ProgramStartTest, OnARealXServerOnlyTheProgramWithWindowsUsesIt) {
    // The test is skipped where the xcb plugin or Xvfb is missing, but fails in CI, where both
    // must be present.
    if (!QtPlatformPluginInstalled("libqxcb")) {
        if (test::RunningInCi())
            FAIL() << "Qt's xcb plugin is not installed";
        GTEST_SKIP() << "Qt's xcb plugin is not installed";
    }
    const test::XvfbServer x(320, 200);
    if (x.display().empty()) {
        if (test::RunningInCi())
            FAIL() << x.why();
        GTEST_SKIP() << x.why();
    }
    SetOrClear("DISPLAY", x.display().c_str());
    // The display probes must see the server before the program starts.
    EXPECT_TRUE(XDisplayAnswers());
    EXPECT_EQ(UsableWindowPlatform(), "xcb");

    const StartRun windows = Start(TestStart(Kind::WithWindows), {});
    EXPECT_EQ(windows.exitCode, 7);
    EXPECT_EQ(windows.platform.toStdString(), "xcb");
    EXPECT_EQ(windows.err, "");

    const StartRun windowless = Start(TestStart(Kind::Windowless), {});
    EXPECT_EQ(windowless.exitCode, 7);
    EXPECT_EQ(windowless.platform.toStdString(), "offscreen");
    // Neither start leaves a platform variable behind.
    EXPECT_EQ(std::getenv("QT_QPA_PLATFORM"), nullptr);
}

}  // namespace
}  // namespace zim
