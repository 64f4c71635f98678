#include "controls/program_start.h"

#include <cstdlib>
#include <iostream>

#include "controls/application.h"
#include "core/command_line.h"

namespace zim {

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
    const bool noDisplay = !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
    const bool offscreenAsked = !start.offscreenSwitch.empty() && HasParameter(start.offscreenSwitch);
    if (offscreenAsked || (noDisplay && start.noDisplayMessage.empty())) {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    } else if (noDisplay && !std::getenv("QT_QPA_PLATFORM")) {
        // Qt would abort with its own English message.
        std::cerr << start.noDisplayMessage;
        return 1;
    }
    Application app(argc, argv);
    app.setApplicationName(start.name);
    return program();
}

}  // namespace zim
