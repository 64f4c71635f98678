#pragma once
// Process-wide state that tests change, changed for the life of an object: when the object
// goes (at the end of the test, also one that failed half-way) the state is put back, so no
// fixture lists by hand what its TearDown must undo. Header-only: each helper needs only the
// library that owns its state, and a test program links the libraries whose helpers it uses.

#include <string>
#include <utility>
#include <vector>

#include "core/command_line.h"
#include "core/data_folder.h"
#include "platform/messages.h"
#include "support/scoped_environment.h"

namespace zim::test {

// A setting with a setter and a known resting value but no getter (a default dialog facade,
// an override): `set` receives the value now and `reset` at the end.
template <class T>
class ScopedSetting {
public:
    using Setter = void (*)(T);
    ScopedSetting(Setter set, T value, T reset) : set_(set), reset_(std::move(reset)) {
        set_(std::move(value));
    }
    ~ScopedSetting() { set_(reset_); }
    ScopedSetting(const ScopedSetting&) = delete;
    ScopedSetting& operator=(const ScopedSetting&) = delete;

private:
    Setter set_;
    T reset_;
};

// The message presenter; at the end the one that was current before.
class ScopedMessagePresenter {
public:
    ScopedMessagePresenter() : previous_(CurrentMessagePresenter()) {}
    explicit ScopedMessagePresenter(MessagePresenter* presenter) : ScopedMessagePresenter() {
        set(presenter);
    }
    ~ScopedMessagePresenter() { SetMessagePresenter(previous_); }
    ScopedMessagePresenter(const ScopedMessagePresenter&) = delete;
    ScopedMessagePresenter& operator=(const ScopedMessagePresenter&) = delete;

    void set(MessagePresenter* presenter) { SetMessagePresenter(presenter); }

private:
    MessagePresenter* previous_;
};

// The program's command line, and with /Systemdatum= the date the system takes for today;
// at the end the parameters from before.
class ScopedCommandLine {
public:
    ScopedCommandLine() : previous_(CommandLineParameters()) {}
    explicit ScopedCommandLine(std::vector<std::string> parameters) : ScopedCommandLine() {
        set(std::move(parameters));
    }
    ~ScopedCommandLine() { SetCommandLine(previous_); }
    ScopedCommandLine(const ScopedCommandLine&) = delete;
    ScopedCommandLine& operator=(const ScopedCommandLine&) = delete;

    void set(std::vector<std::string> parameters) { SetCommandLine(std::move(parameters)); }

private:
    std::vector<std::string> previous_;
};

// The folder taken for the running program's; at the end the real one again.
class ScopedProgramFolder {
public:
    ScopedProgramFolder() = default;
    explicit ScopedProgramFolder(std::string folder) { set(std::move(folder)); }
    ~ScopedProgramFolder() { OverrideProgramFolder(""); }
    ScopedProgramFolder(const ScopedProgramFolder&) = delete;
    ScopedProgramFolder& operator=(const ScopedProgramFolder&) = delete;

    void set(std::string folder) { OverrideProgramFolder(std::move(folder)); }
};

// The program-settings file; at the end it is closed and the default file is used again.
class ScopedProgramSettingsFile {
public:
    ScopedProgramSettingsFile() = default;
    explicit ScopedProgramSettingsFile(std::string path) { set(std::move(path)); }
    ~ScopedProgramSettingsFile() { SetProgramSettingsFileName(""); }
    ScopedProgramSettingsFile(const ScopedProgramSettingsFile&) = delete;
    ScopedProgramSettingsFile& operator=(const ScopedProgramSettingsFile&) = delete;

    void set(std::string path) { SetProgramSettingsFileName(std::move(path)); }
};

}  // namespace zim::test
