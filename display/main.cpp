// zimWandblatt_Anzeigen: renders the wallpaper once from the data file, installs it and ends.

#include <iostream>
#include <optional>

#include "controls/windowless_start.h"
#include "core/command_line.h"
#include "display/display_run.h"
#include "display/resident.h"
#include "display/resident_child.h"

namespace {

// Usage text handed to the program start as its help; the --liste line format given here is the
// one ListDays writes.
constexpr const char* kHelp =
    "Aufruf: zimWandblatt_Anzeigen [/INIFILE=Datei] [/Systemdatum=TT.MM.JJJJ] [/Termin=Datei]\n"
    "       zimWandblatt_Anzeigen --liste [Schalter wie oben]\n"
    "       zimWandblatt_Anzeigen --bleiben [Schalter wie oben]\n"
    "\n"
    "Zeichnet die vier Wochen des Kalenders auf das Hintergrundbild, schreibt das Bild\n"
    "in das Ausgabeverzeichnis und setzt es als Desktop-Hintergrund.\n"
    "\n"
    "  /INIFILE=Datei        Datendatei statt ~/Dokumente/zimWandblatt/zimWandblatt.ini\n"
    "  /Systemdatum=Datum    dieses Datum als heute behandeln\n"
    "  /Termin=Datei         Termine und Countdown aus dieser Datei lesen\n"
    "  --liste               statt eines Bildes die 28 Tage als Text ausgeben:\n"
    "                        Datum TAB Feiertag TAB Countdown {TAB Art:Text}\n"
    "  --bleiben             weiterlaufen und neu zeichnen: nach Mitternacht, wenn die Uhr\n"
    "                        gestellt wird und wenn sich die Daten ändern\n"
    "  --help                diese Hilfe\n"
    "  --version             Version ausgeben\n";

}  // namespace

int main(int argc, char** argv) {
    // When this returns a value, main ends with it at once, before any program start is set up; an
    // empty result goes on to the ordinary run.
    if (const std::optional<int> failed = zim::ExecWaiterIfResident(argc, argv))
        return *failed;
    zim::ProgramStart start;
    start.help = kHelp;
    start.version = zim::kProductCaption;
    start.name = QStringLiteral("zimWandblatt");
    start.windowless = true;
    // The background picture decodes while the application object is made.
    start.beforeApplication = [] {
        // Preparation is skipped for --liste and --bleiben; ListDays builds its own producer and
        // never takes the prepared one.
        if (!zim::HasParameter("--liste") && !zim::HasParameter(zim::kSwitchBleiben))
            zim::PrepareDisplay();
    };
    // The checks run in order: --liste comes before a start by the waiter, and only a plain start
    // reaches RunDisplay, whose exit code is 0 after a production and 1 after a reported failure.
    return zim::RunWindowlessProgram(argc, argv, start, [] {
        if (zim::HasParameter("--liste"))
            return zim::ListDays(std::cout);
        if (zim::StartedByWaiter())
            return zim::RunDisplayForWaiter();
        return zim::RunDisplay().exitCode;
    });
}
