/*
 * Writes, removes and reports the desktop autostart entry that runs the display program with
 * --bleiben at login. AutostartCommand picks the program and arguments, DesktopExecLine turns them
 * into an escaped Exec value, AutostartEntryText wraps that in a desktop entry, and
 * WriteAutostartEntry stores it atomically. The program settings file remembers that the entry was
 * offered once, and the check box reads the entry's real state after every change.
 */
#include "editor/autostart.h"

#include <QSignalBlocker>

#include <filesystem>
#include <string_view>

#include "core/command_line.h"
#include "core/data_folder.h"
#include "platform/atomic_file.h"
#include "platform/folders.h"
#include "platform/messages.h"

namespace zim {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDisplayProgram = "zimWandblatt_Anzeigen";

// The display program of the same installation: beside the editor (an installation), or in
// the display folder of the same build; else the name alone, looked up on PATH at login.
std::string DisplayProgram() {
    // An empty folder means the editor's own location is unknown; both candidates are then skipped
    // and the bare name is used.
    const std::string folder = ExecutableFolder();
    std::error_code ec;
    for (const std::string& candidate :
         {folder + kDisplayProgram, folder + "../display/" + kDisplayProgram}) {
        if (!folder.empty() && fs::is_regular_file(candidate, ec))
            return fs::weakly_canonical(candidate, ec).string();
    }
    return kDisplayProgram;
}

bool SamePath(const std::string& a, const std::string& b) {
    std::error_code ec;
    // Paths that differ only by "..", "." or symlinks compare equal, so an explicitly given
    // default data file adds no /INIFILE= switch.
    return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

}  // namespace

std::string AutostartEntryPath() {
    return UserConfigFolder() + "autostart/zimWandblatt_Anzeigen.desktop";
}

bool AutostartEntryExists() {
    std::error_code ec;
    return fs::is_regular_file(AutostartEntryPath(), ec);
}

std::vector<std::string> AutostartCommand() {
    std::vector<std::string> command = {DisplayProgram(), "--bleiben"};
    const std::string dataFile = DataFilePath();
    if (!SamePath(dataFile, DataFolderPath() + "zimWandblatt.ini"))
        command.push_back("/INIFILE=" + fs::absolute(dataFile).string());
    return command;
}

std::string DesktopExecLine(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& word : words) {
        if (!line.empty())
            line += ' ';
        // Reserved characters make a word quoted; inside quotes four characters take a
        // backslash. A literal "%" is doubled as field codes begin with it.
        const bool quote = word.empty() || word.find_first_of(" \t\n\"'\\><~|&;$*?#()`") != std::string::npos;
        std::string arg;
        for (const char c : word) {
            if (quote && (c == '"' || c == '`' || c == '$' || c == '\\'))
                arg += '\\';
            if (c == '%')
                arg += '%';
            arg += c;
        }
        line += quote ? '"' + arg + '"' : arg;
    }
    // The value is a string of the desktop entry format, which escapes backslashes once more.
    std::string escaped;
    for (const char c : line) {
        if (c == '\\')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

std::string AutostartEntryText(const std::vector<std::string>& command) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=zimWandblatt calendar on the wallpaper\n"
           "Name[de]=zimWandblatt-Kalender auf dem Desktop-Hintergrund\n"
           "Comment=Draws the calendar at login and keeps it current\n"
           "Comment[de]=" +
           std::string(kAutostartCaption) + "\n" + "Exec=" + DesktopExecLine(command) +
           "\n"
           "Icon=zimwandblatt\n"
           "Terminal=false\n"
           "NoDisplay=true\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool WriteAutostartEntry() {
    const std::string path = AutostartEntryPath();
    std::error_code ec;
    // A failure to create the folder is not reported here; the atomic write then fails and its
    // false is returned.
    fs::create_directories(fs::path(path).parent_path(), ec);
    return WriteFileAtomically(path, AutostartEntryText(AutostartCommand()));
}

bool RemoveAutostartEntry() {
    std::error_code ec;
    fs::remove(AutostartEntryPath(), ec);
    // Success means no entry remains afterwards, so removing an entry that was never there also
    // returns true.
    return !AutostartEntryExists();
}

bool SetUpAutostartOnFirstStart() {
    IniFile& settings = ProgramSettingsFile();
    if (settings.readString("Autostart", "Eingerichtet", "") == "1")
        return false;
    // The flag is written even when the write fails, so the entry is offered only once; the result
    // is also true when an entry already existed.
    const bool written = AutostartEntryExists() || WriteAutostartEntry();
    settings.writeString("Autostart", "Eingerichtet", "1");
    settings.save();
    return written;
}

QCheckBox* NewAutostartBox(QWidget* parent) {
    auto* box = new QCheckBox(QString::fromUtf8(kAutostartCaption), parent);
    box->setObjectName(QStringLiteral("cx_Autostart"));
    box->setChecked(AutostartEntryExists());
    // Using the box as the connection's context ends the connection together with the box.
    QObject::connect(box, &QCheckBox::toggled, box, [box](bool on) {
        const bool done = on ? WriteAutostartEntry() : RemoveAutostartEntry();
        if (!done) {
            ShowError(std::string(on ? "Der Autostart-Eintrag konnte nicht geschrieben werden:"
                                     : "Der Autostart-Eintrag konnte nicht entfernt werden:") +
                      "\n" + AutostartEntryPath());
        }
        // Blocking signals keeps the correcting setChecked from running this handler again, so
        // after a failed write or removal the box simply shows whether the file exists.
        const QSignalBlocker quiet(box);
        box->setChecked(AutostartEntryExists());
    });
    return box;
}

}  // namespace zim
