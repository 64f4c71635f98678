#pragma once
// Shared by the tests of the wallpaper production (the producer and the display program):
// a GNOME desktop whose gsettings logs its calls, the data file's place in the documents
// folder, a program folder and an output folder in the temporary home, no switches, and
// messages recorded. Header-only: it needs the calendar core, which the support library
// does not link.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/command_line.h"
#include "core/data_folder.h"
#include "platform/messages.h"
#include "support/scoped_state.h"
#include "support/test_support.h"

namespace zim::test {

// Keys of section "Standard"; a value of std::nullopt leaves the key out.
using Keys = std::map<std::string, std::optional<std::string>>;

class WallpaperRunHome : public FakeDesktopHome {
protected:
    void SetUp() override {
        FakeDesktopHome::SetUp();
        fakeGnomeDesktop();

        programFolder_.set(root() + "program");
        commandLine_.set(std::vector<std::string>{});
        dataFile_ = documents() + "zimWandblatt/zimWandblatt.ini";
        out_ = root() + "out/";
        std::filesystem::create_directories(out_);
    }

    // Writes an INI file with a section "Standard" of `keys` and further sections as text.
    static void WriteIni(const std::string& path, const Keys& keys, const std::string& moreSections) {
        std::string text = "[Standard]\n";
        for (const auto& [k, v] : keys) {
            if (v)
                text += k + "=" + *v + "\n";
        }
        writeFile(path, text + moreSections);
    }

    RecordingPresenter messages_;
    std::string dataFile_, out_;
    // The tests' switches (such as /Systemdatum=) and program folder, put back after each.
    ScopedProgramFolder programFolder_;
    ScopedCommandLine commandLine_;
    ScopedMessagePresenter boundPresenter_{&messages_};
};

}  // namespace zim::test
