#pragma once
// The command line of the running program and the switches read from it. Each program's
// main hands its parameters over once with SetCommandLine; tests set them the same way.

#include <string>
#include <string_view>
#include <vector>

#include "core/date_time.h"

namespace zim {

// Data file to use instead of the default one (all programs).
inline constexpr std::string_view kSwitchIniFile = "/INIFILE=";
// The date the system treats as today, dd.mm.yyyy (all programs).
inline constexpr std::string_view kSwitchSystemdatum = "/Systemdatum=";
// File from which the display program reads the entries.
inline constexpr std::string_view kSwitchTermin = "/Termin=";

// Replaces the parameters (without the program name).
void SetCommandLine(std::vector<std::string> parameters);
// From main: takes argv[1] … argv[argc - 1].
void SetCommandLine(int argc, const char* const* argv);
const std::vector<std::string>& CommandLineParameters();

// Whether one of the parameters is exactly `parameter` (a flag such as "--help").
bool HasParameter(std::string_view parameter);

// Value of the last parameter that begins with switchText (compared without case): the rest
// of that parameter with its case kept, blanks removed at both ends. Empty when no
// parameter matches.
std::string SwitchValue(std::string_view switchText);

// Today as the whole system sees it: the date of /Systemdatum= when it reads as a date,
// else the computer's date.
TDateTime CurrentDate();

}  // namespace zim
