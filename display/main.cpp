// zimWandblatt_Anzeigen: renders the wallpaper once from the data file, installs it and ends.

#include <cstdlib>
#include <iostream>

#include "controls/application.h"
#include "core/command_line.h"
#include "display/display_run.h"

namespace {

void PrintHelp() {
    std::cout << "Aufruf: zimWandblatt_Anzeigen [/INIFILE=Datei] [/Systemdatum=TT.MM.JJJJ] [/Termin=Datei]\n"
                 "       zimWandblatt_Anzeigen --liste [Schalter wie oben]\n"
                 "\n"
                 "Zeichnet die vier Wochen des Kalenders auf das Hintergrundbild, schreibt das Bild\n"
                 "in das Ausgabeverzeichnis und setzt es als Desktop-Hintergrund.\n"
                 "\n"
                 "  /INIFILE=Datei        Datendatei statt ~/Dokumente/zimWandblatt/zimWandblatt.ini\n"
                 "  /Systemdatum=Datum    dieses Datum als heute behandeln\n"
                 "  /Termin=Datei         Termine und Countdown aus dieser Datei lesen\n"
                 "  --liste               statt eines Bildes die 28 Tage als Text ausgeben:\n"
                 "                        Datum TAB Feiertag TAB Countdown {TAB Art:Text}\n"
                 "  --help                diese Hilfe\n"
                 "  --version             Version ausgeben\n";
}

}  // namespace

int main(int argc, char** argv) {
    zim::SetCommandLine(argc, argv);
    if (zim::HasParameter("--help") || zim::HasParameter("-h")) {
        PrintHelp();
        return 0;
    }
    if (zim::HasParameter("--version")) {
        std::cout << zim::kProductCaption << '\n';
        return 0;
    }
    const bool list = zim::HasParameter("--liste");
    // Without a display (or when only listing) the program paints offscreen and reports on
    // standard error.
    if (list || (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))) {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }
    zim::Application app(argc, argv);
    app.setApplicationName("zimWandblatt");
    if (list)
        return zim::ListDays(std::cout);
    return zim::RunDisplay().exitCode;
}
