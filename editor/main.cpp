// zimWandblatt: the editor of the wallpaper calendar.

#include <QCoreApplication>
#include <QTimer>

#include <exception>
#include <memory>

#include "controls/application.h"
#include "controls/program_start.h"
#include "core/command_line.h"
#include "editor/autostart.h"
#include "editor/end_signals.h"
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
        // A logout without a session manager ends the program with a signal: it saves first.
        const zim::TEndSignals endSignals;
        QObject::connect(&endSignals, &zim::TEndSignals::Received, window.get(), &zim::Tam_Main::EndSession);
        window->show();
        // Once the window is on the screen, so that the question stands over it.
        QTimer::singleShot(0, window.get(), [&window] {
            zim::RunReportingErrors([&window] { window->OfferRecoveryCopy(); });
        });
        exitCode = app.exec();
    });
    return outcome == zim::WorkOutcome::Completed ? exitCode : 1;
}
