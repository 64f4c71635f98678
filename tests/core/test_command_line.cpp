/*
 * Tests the command-line helpers. SetCommandLine installs either a parameter list or an argc/argv
 * pair, and SwitchValue, HasParameter, CommandLineParameters and CurrentDate read what it
 * installed. Every test runs with the fixture's ScopedCommandLine alive around its SetCommandLine
 * calls. The last part checks that DateToText, TryTextToDate and CurrentDate keep the dd.mm.yyyy
 * form under any C or C++ locale. LocaleGuard restores the environment and the global locales
 * afterwards.
 */
#include "core/command_line.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <locale>
#include <optional>
#include <string>
#include <vector>

#include "support/scoped_state.h"

namespace zim {
namespace {

class CommandLineTest : public ::testing::Test {
protected:
    test::ScopedCommandLine commandLine_;
};

// One SwitchValue case: the parameters to install, the switch text with its "=", and the expected
// value.
struct SwitchCase {
    const char* name;
    std::vector<std::string> parameters;
    std::string_view switchText;
    std::string expected;
};

// The switch must begin the parameter and compares without case, umlauts included. The value after
// it keeps its case and has only blanks trimmed, not tabs. The last matching parameter wins, even
// when its value is empty.
TEST_F(CommandLineTest, SwitchValueFindsTheLastMatchingParameter) {
    const std::vector<SwitchCase> cases = {
        {"no parameters", {}, kSwitchIniFile, ""},
        {"plain", {"/INIFILE=/daten/a.ini"}, kSwitchIniFile, "/daten/a.ini"},
        {"lower-case switch, value keeps its case",
         {"/inifile=/Daten/A.ini"},
         kSwitchIniFile,
         "/Daten/A.ini"},
        {"mixed case", {"/sYsTeMdAtUm=24.12.2010"}, kSwitchSystemdatum, "24.12.2010"},
        {"blanks around the value", {"/INIFILE=  /mit Leer/a.ini  "}, kSwitchIniFile, "/mit Leer/a.ini"},
        {"only spaces are trimmed", {"/Termin=\t/a.ini\t"}, kSwitchTermin, "\t/a.ini\t"},
        {"later parameter wins", {"/INIFILE=/x.ini", "/inifile=/y.ini"}, kSwitchIniFile, "/y.ini"},
        {"later empty value wins", {"/INIFILE=/x.ini", "/INIFILE="}, kSwitchIniFile, ""},
        {"other switches are skipped",
         {"/Systemdatum=01.01.2000", "/INIFILE=/x.ini", "/Termin=/t.ini"},
         kSwitchIniFile,
         "/x.ini"},
        {"switch must start the parameter", {"x/INIFILE=/x.ini", " /INIFILE=/y.ini"}, kSwitchIniFile, ""},
        {"switch without its '='", {"/INIFILE"}, kSwitchIniFile, ""},
        {"value keeps umlauts", {"/termin=/Übersicht/Äpfel.ini"}, kSwitchTermin, "/Übersicht/Äpfel.ini"},
        {"umlauts in the switch compare without case", {"/ÄNDERUNG=ja"}, "/änderung=", "ja"},
        {"different umlaut does not match", {"/ÖNDERUNG=ja"}, "/änderung=", ""},
    };
    for (const SwitchCase& c : cases) {
        SetCommandLine(c.parameters);
        EXPECT_EQ(SwitchValue(c.switchText), c.expected) << c.name;
    }
}

// HasParameter compares whole parameters with case, so a prefix or a case variant does not count.
// In the argc/argv form the first entry is the program name and is never a parameter.
TEST_F(CommandLineTest, HasParameterWantsTheWholeParameter) {
    SetCommandLine({"/INIFILE=/a.ini", "--liste", "--help-me"});
    EXPECT_TRUE(HasParameter("--liste"));
    EXPECT_FALSE(HasParameter("--help"));
    EXPECT_FALSE(HasParameter("--LISTE"));
    EXPECT_FALSE(HasParameter("/INIFILE="));
    const char* argv[] = {"--version", "/Systemdatum=01.02.2003"};
    SetCommandLine(2, argv);
    EXPECT_FALSE(HasParameter("--version"));  // argv[0] is the program name
}

// Given argc and argv, CommandLineParameters drops argv[0] and keeps the rest in order.
TEST_F(CommandLineTest, ArgvWithoutProgramName) {
    const char* argv[] = {"/usr/bin/zimWandblatt", "/INIFILE=/a.ini", "/Systemdatum=01.02.2003"};
    SetCommandLine(3, argv);
    EXPECT_EQ(CommandLineParameters(),
              (std::vector<std::string>{"/INIFILE=/a.ini", "/Systemdatum=01.02.2003"}));
    EXPECT_EQ(SwitchValue(kSwitchIniFile), "/a.ini");

    // The program's own path never counts as a parameter.
    const char* onlyProgram[] = {"/INIFILE=/program"};
    SetCommandLine(1, onlyProgram);
    EXPECT_TRUE(CommandLineParameters().empty());
    EXPECT_EQ(SwitchValue(kSwitchIniFile), "");
}

struct DateCase {
    const char* name;
    std::vector<std::string> parameters;
    std::optional<TDateTime> expected;  // nullopt: the system date
};

// CurrentDate takes the last /Systemdatum value when it is a real dd.mm.yyyy date, after trimming
// blanks. Otherwise it takes the system date, so an unreadable later value hides an earlier valid
// one, and 31.02.2010 counts as unreadable.
TEST_F(CommandLineTest, CurrentDateFollowsSystemdatum) {
    const std::vector<DateCase> cases = {
        {"no switch", {}, std::nullopt},
        {"valid date", {"/Systemdatum=24.12.2010"}, EncodeDate(2010, 12, 24)},
        {"upper case, blanks", {"/SYSTEMDATUM= 01.02.2003 "}, EncodeDate(2003, 2, 1)},
        {"leap day", {"/Systemdatum=29.02.2024"}, EncodeDate(2024, 2, 29)},
        {"impossible day", {"/Systemdatum=31.02.2010"}, std::nullopt},
        {"no date at all", {"/Systemdatum=Heiligabend"}, std::nullopt},
        {"other order", {"/Systemdatum=2010-12-24"}, std::nullopt},
        {"empty value", {"/Systemdatum="}, std::nullopt},
        {"later unreadable value wins", {"/Systemdatum=24.12.2010", "/Systemdatum=xx"}, std::nullopt},
        {"later valid value wins", {"/Systemdatum=xx", "/Systemdatum=06.01.2011"}, EncodeDate(2011, 1, 6)},
    };
    for (const DateCase& c : cases) {
        SetCommandLine(c.parameters);
        const TDateTime before = SystemDate();
        const TDateTime got = CurrentDate();
        const TDateTime after = SystemDate();
        if (c.expected) {
            EXPECT_EQ(got, *c.expected) << c.name;
        } else {
            // Around midnight the system date may change during the call.
            EXPECT_TRUE(got == before || got == after) << c.name << ": " << DateToText(got);
        }
    }
}

// A C++ locale that would write 2010 as "2.0.1.0" and use "," as decimal point: a date
// formatter that leaned on the global locale would show it.
struct OddNumbers : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\1"; }
};

// Saves LC_ALL, LANG and the global C++ locale on construction and puts them back on destruction.
// The C library locale is set to "C" rather than to whatever it was before.
class LocaleGuard {
public:
    // saved_ holds one entry per name, in the same order as the destructor's names array. nullopt
    // means the variable was unset, so it is removed again rather than set to an empty string.
    LocaleGuard() : cxx_(std::locale()) {
        for (const char* name : {"LC_ALL", "LANG"}) {
            const char* v = std::getenv(name);
            saved_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
        }
    }
    ~LocaleGuard() {
        const char* names[] = {"LC_ALL", "LANG"};
        for (int i = 0; i < 2; ++i) {
            if (saved_[i])
                setenv(names[i], saved_[i]->c_str(), 1);
            else
                unsetenv(names[i]);
        }
        std::setlocale(LC_ALL, "C");
        std::locale::global(cxx_);
    }

private:
    std::locale cxx_;
    std::vector<std::optional<std::string>> saved_;
};

// Checks formatting with zero-padded day and month, parsing of dd.mm.yyyy, and rejection of the
// slash and ISO forms. It also installs a /Systemdatum switch, so CurrentDate must parse through
// the same path.
void ExpectDateTextUnaffected(const std::string& context) {
    const TDateTime christmas = EncodeDate(2010, 12, 24);
    EXPECT_EQ(DateToText(christmas), "24.12.2010") << context;
    EXPECT_EQ(DateToText(EncodeDate(2003, 2, 1)), "01.02.2003") << context;
    TDateTime parsed = 0;
    EXPECT_TRUE(TryTextToDate("24.12.2010", parsed)) << context;
    EXPECT_EQ(parsed, christmas) << context;
    EXPECT_FALSE(TryTextToDate("12/24/2010", parsed)) << context;
    EXPECT_FALSE(TryTextToDate("2010-12-24", parsed)) << context;

    SetCommandLine({"/Systemdatum=24.12.2010"});
    EXPECT_EQ(CurrentDate(), christmas) << context;
}

TEST_F(CommandLineTest, DateTextIgnoresTheLocale) {
    LocaleGuard guard;

    // The C library locale from the environment, as a program started by a German or
    // American user gets it. Locales that this machine lacks cannot be set and are passed over.
    for (const char* name : {"de_DE.UTF-8", "de_DE", "en_US.UTF-8", "en_US", "C.UTF-8"}) {
        setenv("LC_ALL", name, 1);
        setenv("LANG", name, 1);
        // setlocale with "" reads LC_ALL from the environment just set. It returns null when that
        // locale is not installed on the machine.
        if (std::setlocale(LC_ALL, "") == nullptr)
            continue;
        ExpectDateTextUnaffected(std::string("setlocale ") + name);
        try {
            // Naming an unknown locale throws runtime_error. The check under the C library locale
            // above has already run by then.
            std::locale::global(std::locale(name));
            ExpectDateTextUnaffected(std::string("std::locale::global ") + name);
        } catch (const std::runtime_error&) {
        }
    }

    // The locale takes ownership of the facet and deletes it when the last locale using it goes,
    // so the new is not leaked.
    std::locale::global(std::locale(std::locale::classic(), new OddNumbers));
    ExpectDateTextUnaffected("global locale with odd number punctuation");
}

}  // namespace
}  // namespace zim
