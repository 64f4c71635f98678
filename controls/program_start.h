#pragma once
// The start of the display program and the navigator: the command line, the answers to --help
// and --version, what happens without a display, and the application object (which loads Qt's
// German texts and binds the message boxes).

#include <QString>

#include <functional>
#include <string>

namespace zim {

struct ProgramStart {
    // Written to standard output for --help and -h.
    std::string help;
    // Written to standard output, with a line end, for --version.
    std::string version;
    // The application's name, the title of its message boxes.
    QString name;
    // Without a display (neither DISPLAY nor WAYLAND_DISPLAY set): empty, the program paints
    // offscreen; else this message goes to standard error and the program ends with 1, unless
    // QT_QPA_PLATFORM chooses a platform.
    std::string noDisplayMessage;
    // A switch with which the program paints offscreen also on a display; empty for none.
    std::string offscreenSwitch;
};

// Takes the command line, answers --help, -h and --version, deals with a missing display,
// makes the application object and runs the program in it. Returns the exit code.
int RunProgram(int& argc, char** argv, const ProgramStart& start, const std::function<int()>& program);

}  // namespace zim
