// zimWandblatt: the editor of the wallpaper calendar.

#include <QCoreApplication>

#include <exception>
#include <memory>

#include "controls/application.h"
#include "controls/program_start.h"
#include "core/command_line.h"
#include "editor/autostart.h"
#include "editor/main_window.h"
#include "editor/single_instance.h"
#include "platform/messages.h"

int main(int argc, char** argv) {
    if (!zim::PrepareWindowPlatform(
            "zimWandblatt: kein Bildschirm gefunden, auf dem sich ein Fenster öffnen lässt "
            "(DISPLAY und WAYLAND_DISPLAY fehlen oder antworten nicht).\n"))
        return 1;
    zim::Application app(argc, argv);
    zim::SetCommandLine(argc, argv);
    // A second start ends at once and without a word; a lock that cannot be made is reported.
    const zim::TSingleInstance instance(QCoreApplication::applicationName());
    if (!instance.Problem().empty()) {
        zim::ShowError(instance.Problem());
        return 1;
    }
    if (!instance.IsFirst())
        return 0;
    int exitCode = 0;
    const zim::WorkOutcome outcome = zim::RunReportingErrors([&] {
        // Before the window, whose check box shows the entry.
        zim::SetUpAutostartOnFirstStart();
        auto window = std::make_unique<zim::Tam_Main>();
        window->show();
        exitCode = app.exec();
    });
    return outcome == zim::WorkOutcome::Completed ? exitCode : 1;
}
