// zimWandblatt_Navigator: the navigator window as a program of its own; ends when the window
// is closed.

#include "controls/program_start.h"
#include "navigator/navigator_window.h"
#include "platform/messages.h"
#include "zim_version.h"

namespace {

constexpr const char* kHelp =
    "Aufruf: zimWandblatt_Navigator [/INIFILE=Datei] [/Systemdatum=TT.MM.JJJJ]\n"
    "\n"
    "Zeigt ein kleines Fenster, das immer im Vordergrund bleibt. Jeder Knopf zeichnet den\n"
    "Kalender auf dem Desktop-Hintergrund neu: eine Woche, einen Monat oder ein Jahr vor\n"
    "oder zurück, heute, das eingegebene Datum oder das nächste Hintergrundbild.\n"
    "\n"
    "  /INIFILE=Datei        Datendatei statt ~/Dokumente/zimWandblatt/zimWandblatt.ini\n"
    "  /Systemdatum=Datum    dieses Datum als heute behandeln\n"
    "  --help                diese Hilfe\n"
    "  --version             Version ausgeben\n";

}  // namespace

int main(int argc, char** argv) {
    zim::ProgramStart start;
    start.help = kHelp;
    start.version = "zimWandblatt_Navigator " ZIM_VERSION;
    start.name = QStringLiteral("Navigator für Wandblatt");
    start.noDisplayMessage =
        "zimWandblatt_Navigator: kein Bildschirm gefunden, auf dem sich ein Fenster öffnen "
        "lässt (DISPLAY und WAYLAND_DISPLAY fehlen oder antworten nicht).\n";
    return zim::RunProgram(argc, argv, start, [] {
        // Only the window's creation can fail here; failures of its buttons are reported where
        // they happen.
        const zim::WorkOutcome outcome = zim::RunReportingErrors([] { zim::NavigatorWindow()->exec(); });
        zim::FreeNavigatorWindow();
        return outcome == zim::WorkOutcome::Completed ? 0 : 1;
    });
}
