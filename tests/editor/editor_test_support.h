#pragma once
// Shared by the editor's test programs: one application per program, a temporary home with a
// data file, messages recorded instead of shown, scripted entry dialogs and a fake desktop
// tool on PATH that records the installed wallpaper.

#include <gtest/gtest.h>

#include <QApplication>
#include <QString>
#include <QStringList>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "controls/application.h"
#include "core/command_line.h"
#include "core/data_folder.h"
#include "editor/editor_facades.h"
#include "editor/main_window.h"
#include "platform/ini_file.h"
#include "platform/messages.h"
#include "support/scoped_state.h"
#include "support/test_support.h"

namespace zim::test {

inline QApplication* TestApplication() {
    static int argc = 1;
    static char name[] = "test_editor";
    static char* argv[] = {name, nullptr};
    static auto* app = new Application(argc, argv);
    return app;
}

// Answers the entry dialogs from a queue and records what they were given.
class ScriptedEntryDialogs : public TEntryDialogs {
public:
    // One answer per call: nullopt cancels, otherwise the dialog "saves" after `edit` has
    // changed the record.
    template <class R>
    using Edit = std::function<void(R&)>;

    std::deque<std::optional<Edit<TTerminRecord>>> termin;
    std::deque<std::optional<Edit<TVonBisRecord>>> vonBis;
    std::deque<std::optional<Edit<TZyklischRecord>>> zyklisch;
    std::deque<std::optional<Edit<TMultiRecord>>> multi;

    std::vector<std::string> calls;  // "NewTermin", "EditMulti" ...
    std::optional<TTerminRecord> lastTermin;
    std::optional<TVonBisRecord> lastVonBis;
    std::optional<TZyklischRecord> lastZyklisch;
    std::optional<TMultiRecord> lastMulti;
    std::optional<TBundesLand> lastState;

    bool NewTermin(TTerminRecord& r) override {
        InitTerminRecord(r);
        return run("NewTermin", termin, r, lastTermin);
    }
    bool EditTermin(TTerminRecord& r) override { return run("EditTermin", termin, r, lastTermin); }
    bool NewVonBis(TVonBisRecord& r) override {
        InitVonBisRecord(r);
        r.mode = kModeAllDays;
        return run("NewVonBis", vonBis, r, lastVonBis);
    }
    bool EditVonBis(TVonBisRecord& r) override { return run("EditVonBis", vonBis, r, lastVonBis); }
    bool NewZyklisch(TZyklischRecord& r) override {
        InitZyklischRecord(r);
        r.mode = kModeAllDays;
        return run("NewZyklisch", zyklisch, r, lastZyklisch);
    }
    bool EditZyklisch(TZyklischRecord& r) override { return run("EditZyklisch", zyklisch, r, lastZyklisch); }
    bool NewMulti(TMultiRecord& r, TBundesLand state) override {
        InitMultiRecord(r);
        lastState = state;
        return run("NewMulti", multi, r, lastMulti);
    }
    bool EditMulti(TMultiRecord& r, TBundesLand state) override {
        lastState = state;
        return run("EditMulti", multi, r, lastMulti);
    }

private:
    template <class R>
    bool run(const char* name, std::deque<std::optional<Edit<R>>>& answers, R& r, std::optional<R>& last) {
        calls.push_back(name);
        last = r;
        if (answers.empty())
            return false;
        auto answer = std::move(answers.front());
        answers.pop_front();
        if (!answer)
            return false;
        (*answer)(r);
        return true;
    }
};

// The texts of one column of a list, "<->" for an item without that sub-item.
inline QStringList Column(const TzimEntryListView* list, int column) {
    QStringList texts;
    for (const TListItem& item : list->Model()->Items())
        texts << QString::fromStdString(static_cast<size_t>(column) < item.size() ? item[column] : "<->");
    return texts;
}

// The temporary home with a data file given by /INIFILE=, the output folder out/ and a fake
// GNOME desktop whose GSettings records the keys written. What the test changes of the process
// (environment, program folder and settings file, command line, message presenter) is put
// back after it.
class EditorTest : public TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        TestApplication();
        for (const char* name :
             {"XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "SWAYSOCK",
              "HYPRLAND_INSTANCE_SIGNATURE", "WAYLAND_DISPLAY", "DISPLAY", "PATH"}) {
            environment_.unset(name);
        }
        const std::string bin = root() + "bin";
        std::filesystem::create_directories(bin);
        // GSettings through a backend that logs every key written (support/gsettings_log_backend.cpp).
        environment_.set("GIO_EXTRA_MODULES", ZIMTEST_GIO_MODULES);
        environment_.set("GSETTINGS_BACKEND", "zimtest-log");
        environment_.set("GSETTINGS_SCHEMA_DIR", ZIMTEST_SCHEMAS);
        environment_.set("ZIMTEST_SETTINGS_LOG", toolLog());
        // The fake tools of tests/support/tools log there too.
        environment_.set("ZIMTEST_TOOLS", ZIMTEST_TOOLS);
        environment_.set("ZIMTEST_TOOL_LOG", toolLog());
        environment_.set("ZIMTEST_HOME", root());
        environment_.set("PATH", bin + ":/usr/bin:/bin");
        environment_.set("XDG_CURRENT_DESKTOP", "GNOME");

        programFolder_.set(root() + "programm");
        settingsFile_.set("");
        dataFile_ = root() + "daten/zimWandblatt.ini";
        commandLine_.set({"/INIFILE=" + dataFile_});
        presenter_ = std::make_unique<GuiMessagePresenter>(&messages_);
        messagePresenter_.set(presenter_.get());
    }

    void TearDown() override {
        window_.reset();
        TempHome::TearDown();
    }

    std::string out() const { return root() + "out/"; }
    std::string toolLog() const { return root() + "tools.log"; }
    const std::string& dataFile() const { return dataFile_; }

    // Writes the data file: the given settings, a small wallpaper into out/, then the given sections.
    void writeData(const std::string& sections, const std::string& standard = "") {
        // The first of two equal keys counts, so `standard` overrides the small wallpaper.
        writeFile(dataFile_, "[Standard]\n" + standard +
                                 "Breite=320\nHoehe=240\nXOffset=0\nYOffset=0\nAusgabeAls=0\n"
                                 "Ausgabeverzeichnis=" +
                                 out() + "\n" + sections);
    }

    Tam_Main& open() {
        window_.reset();
        window_ = std::make_unique<Tam_Main>();
        window_->SetEntryDialogs(&dialogs_);
        return *window_;
    }

    std::vector<std::string> toolCalls() const {
        std::vector<std::string> lines;
        std::istringstream in(readFile(toolLog()));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    std::vector<QString> shownTexts() const {
        std::vector<QString> texts;
        for (const auto& m : messages_.shown())
            texts.push_back(m.text);
        return texts;
    }

    // A fresh reading of the data file as it is on disk.
    std::string stored(const std::string& section, const std::string& key) const {
        IniFile ini(dataFile_);
        return ini.readString(section, key, "<fehlt>");
    }

    std::vector<std::string> storedKeys(const std::string& section) const {
        IniFile ini(dataFile_);
        return ini.readSection(section);
    }

    ScriptedMessageFacade messages_;
    std::unique_ptr<GuiMessagePresenter> presenter_;
    ScriptedEntryDialogs dialogs_;
    std::string dataFile_;
    // Put back in the reverse order, after the window has gone and before the temporary home.
    ScopedEnvironment environment_;
    ScopedProgramFolder programFolder_;
    ScopedProgramSettingsFile settingsFile_;
    ScopedCommandLine commandLine_;
    ScopedMessagePresenter messagePresenter_;
    std::unique_ptr<Tam_Main> window_;
};

}  // namespace zim::test
