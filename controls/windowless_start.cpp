#include "controls/windowless_start.h"

#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

#include "core/command_line.h"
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

// The timers and file watches of the resident mode run in the event loop, where Qt's own
// frames cannot pass an exception on.
class WindowlessApplication : public QGuiApplication {
public:
    WindowlessApplication(int& argc, char** argv) : QGuiApplication(argc, argv) {}

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            bool handled = false;
            RunReportingErrors([&] { handled = QGuiApplication::notify(receiver, event); });
            return handled;
        } catch (...) {
            ShowError("Unbekannter Fehler");
        }
        return false;
    }
};

// An environment variable set while the application object is made and given back afterwards,
// so that the programs the display program starts see the session's value.
class VariableForStart {
public:
    VariableForStart(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        setenv(name, value, 1);
    }
    ~VariableForStart() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    VariableForStart(const VariableForStart&) = delete;
    VariableForStart& operator=(const VariableForStart&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace

PlatformForStart::PlatformForStart(const char* platform) {
    if (const char* old = std::getenv("QT_QPA_PLATFORM")) {
        old_ = old;
        hadOld_ = true;
    }
    if (platform)
        setenv("QT_QPA_PLATFORM", platform, 1);
}

void PlatformForStart::restore() const {
    if (hadOld_)
        setenv("QT_QPA_PLATFORM", old_.c_str(), 1);
    else
        unsetenv("QT_QPA_PLATFORM");
}

bool AnswerHelpOrVersion(const ProgramStart& start) {
    if (HasParameter("--help") || HasParameter("-h")) {
        std::cout << start.help;
        return true;
    }
    if (HasParameter("--version")) {
        std::cout << start.version << '\n';
        return true;
    }
    return false;
}

int RunOffscreen(int& argc, char** argv, const ProgramStart& start, const std::function<int()>& program,
                 const std::function<std::unique_ptr<QGuiApplication>(int&, char**)>& makeApplication) {
    // It shows nothing, so the session's display server is never asked: a Wayland session
    // without Qt's Wayland plugin or a stale DISPLAY in a timer job would make Qt abort.
    const PlatformForStart platform("offscreen");
    const std::unique_ptr<QGuiApplication> app = makeApplication(argc, argv);
    platform.restore();
    app->setApplicationName(start.name);
    NotificationPresenter notifications;
    const BoundPresenter bound(&notifications);
    return program();
}

int RunWindowlessProgram(int& argc, char** argv, const ProgramStart& start,
                         const std::function<int()>& program) {
    SetCommandLine(argc, argv);
    if (AnswerHelpOrVersion(start))
        return 0;
    if (start.beforeApplication)
        start.beforeApplication();
    return RunOffscreen(argc, argv, start, program, [](int& c, char** v) -> std::unique_ptr<QGuiApplication> {
        // Qt's own event loop instead of GLib's: setting GLib's up costs more than the whole
        // loop does here, where only timers and a few file descriptors are watched.
        const VariableForStart noGlib("QT_NO_GLIB", "1");
        return std::make_unique<WindowlessApplication>(c, v);
    });
}

}  // namespace zim
