/*
 * Starts a program with windows. RunProgram takes the command line and answers help or version,
 * and hands a windowless program to RunOffscreen. Otherwise it makes sure QT_QPA_PLATFORM names a
 * platform that can start before the Application object is made, then gives the session's value
 * back.
 */
#include "controls/program_start.h"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "controls/application.h"
#include "controls/windowless_start.h"
#include "core/command_line.h"
#include "platform/display_probe.h"
#include "platform/messages.h"

namespace zim {

bool PrepareWindowPlatform(const std::string& noDisplayMessage) {
    const char* chosen = std::getenv("QT_QPA_PLATFORM");
    // An empty QT_QPA_PLATFORM counts as unset, so a usable display is looked for instead.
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
    if (AnswerHelpOrVersion(start))
        return 0;
    if (start.windowless) {
        return RunOffscreen(argc, argv, start, program,
                            [](int& c, char** v) -> std::unique_ptr<QGuiApplication> {
                                return std::make_unique<Application>(c, v);
                            });
    }
    // The null platform leaves QT_QPA_PLATFORM untouched and only records the session's value, so
    // restore can undo what PrepareWindowPlatform sets.
    const PlatformForStart platform(nullptr);
    if (!PrepareWindowPlatform(start.noDisplayMessage))
        return 1;
    Application app(argc, argv);
    platform.restore();
    app.setApplicationName(start.name);
    return program();
}

}  // namespace zim
