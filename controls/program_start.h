#pragma once
// The start of the programs: the command line, the answers to --help and --version, the Qt
// platform (offscreen for the display program, a display that answers for the programs with
// windows) and the application object (which loads Qt's German texts and binds the message
// boxes).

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
    // A program without windows (the display program) paints offscreen whatever display the
    // session has, and its messages become desktop notifications (standard error when no
    // notification server takes them).
    bool windowless = false;
    // A program without windows: called after the command line is taken and before the
    // application object is made, so that work needing no application runs while Qt starts.
    std::function<void()> beforeApplication;
    // For a program with windows: written to standard error, after which the program ends
    // with 1, when no display can show its windows.
    std::string noDisplayMessage;
};

// For a program with windows, before its application object is made: a platform chosen in
// QT_QPA_PLATFORM is kept when it can start, else QT_QPA_PLATFORM is set to the display that
// answers. Without one, writes noDisplayMessage to standard error and returns false, where Qt
// would abort the program with its own message.
bool PrepareWindowPlatform(const std::string& noDisplayMessage);

// Takes the command line, answers --help, -h and --version, chooses the platform, makes the
// application object and runs the program in it. Returns the exit code.
int RunProgram(int& argc, char** argv, const ProgramStart& start, const std::function<int()>& program);

}  // namespace zim
