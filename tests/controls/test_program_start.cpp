#include "controls/program_start.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "controls/application.h"
#include "platform/scope_guard.h"
#include "support/test_support.h"

namespace zim {
namespace {

const char* const kNoDisplay = "prog: kein Bildschirm\n";

ProgramStart TestStart(std::string noDisplayMessage = "") {
    ProgramStart start;
    start.help = "Aufruf: prog\n";
    start.version = "prog 1.0";
    start.name = QStringLiteral("Prüfprogramm");
    start.noDisplayMessage = std::move(noDisplayMessage);
    start.offscreenSwitch = "--liste";
    return start;
}

struct StartRun {
    int exitCode = -1;
    bool ran = false;
    std::string out;
    std::string err;
    // Seen by the program while it ran.
    bool application = false;
    QString name;
    QString platform;
};

// Starts a program whose run only records what it found, with standard output and error
// captured.
StartRun Start(const ProgramStart& start, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "prog");
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(arguments.size());

    std::ostringstream out;
    std::ostringstream err;
    std::streambuf* const oldOut = std::cout.rdbuf(out.rdbuf());
    std::streambuf* const oldErr = std::cerr.rdbuf(err.rdbuf());
    StartRun run;
    {
        const ScopeGuard restore([&] {
            std::cout.rdbuf(oldOut);
            std::cerr.rdbuf(oldErr);
        });
        run.exitCode = RunProgram(argc, argv.data(), start, [&run] {
            run.ran = true;
            run.application = dynamic_cast<Application*>(QCoreApplication::instance()) != nullptr;
            run.name = QCoreApplication::applicationName();
            run.platform = QGuiApplication::platformName();
            return 7;
        });
    }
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
        for (const std::string& message : {std::string(), std::string(kNoDisplay)}) {
            const StartRun run = Start(TestStart(message), {"/Systemdatum=01.01.2024", c.argument});
            EXPECT_EQ(run.exitCode, 0) << c.argument;
            EXPECT_EQ(run.out, c.out) << c.argument;
            EXPECT_EQ(run.err, "") << c.argument;
            EXPECT_FALSE(run.ran) << c.argument;
        }
    }
    EXPECT_EQ(std::getenv("QT_QPA_PLATFORM"), nullptr);
}

TEST_F(ProgramStartTest, WithoutADisplayAProgramWithAMessageEndsWithIt) {
    const StartRun run = Start(TestStart(kNoDisplay), {});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, kNoDisplay);
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(run.ran);
    EXPECT_EQ(std::getenv("QT_QPA_PLATFORM"), nullptr);
}

TEST_F(ProgramStartTest, TheProgramRunsInTheApplicationObjectOffscreenWhenItMay) {
    const struct {
        const char* why;
        std::string message;
        std::vector<std::string> arguments;
        const char* display;   // nullptr: none
        const char* platform;  // QT_QPA_PLATFORM before the start; nullptr: none
        const char* expectedPlatform;
    } cases[] = {
        {"no display, no message", "", {}, nullptr, nullptr, "offscreen"},
        {"no display, a platform chosen", kNoDisplay, {}, nullptr, "offscreen", "offscreen"},
        {"a platform chosen is kept", "", {}, nullptr, "minimal", "minimal"},
        {"the offscreen switch on a display", kNoDisplay, {"--liste"}, ":99", nullptr, "offscreen"},
    };
    for (const auto& c : cases) {
        SetOrClear("DISPLAY", c.display);
        SetOrClear("QT_QPA_PLATFORM", c.platform);
        const StartRun run = Start(TestStart(c.message), c.arguments);
        EXPECT_EQ(run.exitCode, 7) << c.why;
        EXPECT_TRUE(run.ran) << c.why;
        EXPECT_TRUE(run.application) << c.why;
        EXPECT_EQ(run.name.toStdString(), "Prüfprogramm") << c.why;
        EXPECT_EQ(run.platform.toStdString(), c.expectedPlatform) << c.why;
        EXPECT_EQ(run.err, "") << c.why;
        EXPECT_EQ(QCoreApplication::instance(), nullptr) << c.why;
    }
}

}  // namespace
}  // namespace zim
