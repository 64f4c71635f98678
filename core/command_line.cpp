/*
 * Keeps the program's parameters in one process-wide list that SetCommandLine fills and every
 * query reads; switches are found by a prefix compared without case, and CurrentDate builds on
 * that so /Systemdatum= can stand in for the computer's date.
 */
#include "core/command_line.h"

#include <algorithm>
#include <utility>

#include "core/case_fold.h"

namespace zim {

namespace {

std::vector<std::string>& Parameters() {
    // A function-local static is built on first use, so callers during static initialisation still
    // find a list.
    static std::vector<std::string> parameters;
    return parameters;
}

std::string_view TrimSpaces(std::string_view s) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

}  // namespace

void SetCommandLine(std::vector<std::string> parameters) {
    Parameters() = std::move(parameters);
}

void SetCommandLine(int argc, const char* const* argv) {
    std::vector<std::string> parameters;
    // Starts at 1 to skip the program name; a null entry becomes an empty parameter.
    for (int i = 1; i < argc; ++i)
        parameters.emplace_back(argv[i] ? argv[i] : "");
    SetCommandLine(std::move(parameters));
}

const std::vector<std::string>& CommandLineParameters() {
    return Parameters();
}

bool HasParameter(std::string_view parameter) {
    const auto& parameters = CommandLineParameters();
    return std::find(parameters.begin(), parameters.end(), parameter) != parameters.end();
}

std::string SwitchValue(std::string_view switchText) {
    std::string_view value;
    // No early exit: each later match overwrites value, so the last matching parameter wins;
    // "/inifile=a.ini" followed by "/INIFILE=b.ini" gives "b.ini".
    for (const std::string& parameter : Parameters()) {
        const std::size_t matched = MatchPrefixNoCase(parameter, switchText);
        if (matched != std::string_view::npos)
            value = std::string_view(parameter).substr(matched);
    }
    return std::string(TrimSpaces(value));
}

TDateTime CurrentDate() {
    const std::string text = SwitchValue(kSwitchSystemdatum);
    TDateTime date = 0;
    // An empty switch or one that does not read as a date falls back to the computer's date.
    if (!text.empty() && TryTextToDate(text, date))
        return date;
    return SystemDate();
}

}  // namespace zim
