#pragma once
// The start of a program without windows, on QtGui alone: the display program links this
// instead of the controls, so that starting it loads and relocates no QtWidgets.

#include <QGuiApplication>

#include <functional>
#include <memory>
#include <string>

#include "controls/program_start.h"

namespace zim {

// QT_QPA_PLATFORM as Qt should see it while the application object is made; given back
// afterwards, so that the desktop tools the program starts (some are Qt programs) get the
// session's value.
class PlatformForStart {
public:
    explicit PlatformForStart(const char* platform);
    void restore() const;

private:
    std::string old_;
    bool hadOld_ = false;
};

// Writes the help or the version when the command line asks for one; true when it did.
bool AnswerHelpOrVersion(const ProgramStart& start);

// Runs `program` in the application object `makeApplication` returns, made on the offscreen
// platform whatever display the session has (the session's QT_QPA_PLATFORM is given back
// afterwards for the tools the program starts), with its messages sent as desktop
// notifications.
int RunOffscreen(int& argc, char** argv, const ProgramStart& start, const std::function<int()>& program,
                 const std::function<std::unique_ptr<QGuiApplication>(int&, char**)>& makeApplication);

// RunProgram for a program without windows, in a QGuiApplication: takes the command line,
// answers --help, -h and --version and runs the program offscreen. An exception escaping an
// event handler is reported as the message boxes' catcher reports it.
int RunWindowlessProgram(int& argc, char** argv, const ProgramStart& start,
                         const std::function<int()>& program);

}  // namespace zim
