#include "controls/program_start.h"

#include <cstdlib>
#include <iostream>
#include <string>

#include "controls/application.h"
#include "core/command_line.h"
#include "platform/display_probe.h"
#include "platform/messages.h"

namespace zim {

namespace {

// Binds a presenter for the length of the run.
class BoundPresenter {
public:
    explicit BoundPresenter(MessagePresenter* presenter) : previous_(CurrentMessagePresenter()) {
        SetMessagePresenter(presenter);
    }
    ~BoundPresenter() { SetMessagePresenter(previous_); }
    BoundPresenter(const BoundPresenter&) = delete;
    BoundPresenter& operator=(const BoundPresenter&) = delete;

private:
    MessagePresenter* previous_;
};

// QT_QPA_PLATFORM as Qt should see it while the application object is made; given back
// afterwards, so that the desktop tools the program starts (some are Qt programs) get the
// session's value.
class PlatformForStart {
public:
    explicit PlatformForStart(const char* platform) {
        if (const char* old = std::getenv("QT_QPA_PLATFORM")) {
            old_ = old;
            hadOld_ = true;
        }
        if (platform)
            setenv("QT_QPA_PLATFORM", platform, 1);
    }
    void restore() const {
        if (hadOld_)
            setenv("QT_QPA_PLATFORM", old_.c_str(), 1);
        else
            unsetenv("QT_QPA_PLATFORM");
    }

private:
    std::string old_;
    bool hadOld_ = false;
};

}  // namespace

bool PrepareWindowPlatform(const std::string& noDisplayMessage) {
    const char* chosen = std::getenv("QT_QPA_PLATFORM");
    if (chosen && *chosen) {
        if (ChosenPlatformUsable(chosen))
            return true;
    } else if (const std::string platform = UsableWindowPlatform(); !platform.empty()) {
        setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
        return true;
    }
    std::cerr << noDisplayMessage;
    return false;
}

int RunProgram(int& argc, char** argv, const ProgramStart& start, const std::function<int()>& program) {
    SetCommandLine(argc, argv);
    if (HasParameter("--help") || HasParameter("-h")) {
        std::cout << start.help;
        return 0;
    }
    if (HasParameter("--version")) {
        std::cout << start.version << '\n';
        return 0;
    }
    if (start.windowless) {
        // It shows nothing, so the session's display server is never asked: a Wayland session
        // without Qt's Wayland plugin or a stale DISPLAY in a timer job would make Qt abort.
        const PlatformForStart platform("offscreen");
        Application app(argc, argv);
        platform.restore();
        app.setApplicationName(start.name);
        NotificationPresenter notifications;
        const BoundPresenter bound(&notifications);
        return program();
    }
    const PlatformForStart platform(nullptr);
    if (!PrepareWindowPlatform(start.noDisplayMessage))
        return 1;
    Application app(argc, argv);
    platform.restore();
    app.setApplicationName(start.name);
    return program();
}

}  // namespace zim
