#pragma once
// The user's autostart entry that starts the display program's resident mode at every login:
// $XDG_CONFIG_HOME/autostart/zimWandblatt_Anzeigen.desktop. Written or removed by the check
// box on the page "Optionen"; written once on the user's first start of the editor.

#include <QCheckBox>
#include <QWidget>

#include <string>
#include <vector>

namespace zim {

// The caption of the check box.
inline constexpr const char* kAutostartCaption = "Kalender beim Anmelden zeichnen und täglich aktualisieren";

std::string AutostartEntryPath();
bool AutostartEntryExists();

// The command of the entry: the display program (beside the editor when it is there, else
// found on PATH), --bleiben, and /INIFILE= when the data file is not the default one.
std::vector<std::string> AutostartCommand();
// An Exec value of a desktop entry for the words: quoted where the format asks for it.
std::string DesktopExecLine(const std::vector<std::string>& words);
// The whole entry for the command.
std::string AutostartEntryText(const std::vector<std::string>& command);

// Write (atomically) or remove the entry; false when that failed.
bool WriteAutostartEntry();
bool RemoveAutostartEntry();

// On the user's first start of the editor: writes the entry and notes in the program settings
// that it was offered, so that a user who removes it later keeps it removed. Returns whether
// it wrote the entry.
bool SetUpAutostartOnFirstStart();

// The check box: ticked while the entry exists; ticking writes it, unticking removes it. A
// failure is reported and the box shows the entry's state again.
QCheckBox* NewAutostartBox(QWidget* parent);

}  // namespace zim
