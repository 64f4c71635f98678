#include "platform/wallpaper.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "platform/folders.h"
#include "platform/gsettings.h"
#include "platform/ini_file.h"
#include "platform/messages.h"
#include "platform/outputs.h"
#include "platform/root_window.h"

namespace zim {

namespace fs = std::filesystem;

namespace {

constexpr const char* kRegistrySection = "Control Panel\\Desktop";

void WriteRegistryValues(const std::string& file, bool tile) {
    const std::string config = UserConfigFolder();
    if (config.empty())
        return;
    const std::string folder = config + "zimWandblatt";
    std::error_code ec;
    fs::create_directories(folder, ec);
    IniFile ini(folder + "/registry.ini");
    const char* const tileValue = tile ? "1" : "0";
    // The same wallpaper every day: the file is written only when a value changes.
    if (ini.valueExists(kRegistrySection, "Wallpaper") &&
        ini.readString(kRegistrySection, "Wallpaper", "") == file &&
        ini.readString(kRegistrySection, "TileWallpaper", "") == tileValue)
        return;
    ini.writeString(kRegistrySection, "Wallpaper", file);
    ini.writeString(kRegistrySection, "TileWallpaper", tileValue);
    ini.save();
}

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}
QString Q(const fs::path& p) {
    return QString::fromStdString(p.string());
}

QString FindTool(const char* name) {
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

std::string FileUri(const fs::path& path) {
    return QUrl::fromLocalFile(Q(path)).toEncoded(QUrl::FullyEncoded).toStdString();
}

// A double-quoted JavaScript string literal.
std::string JsString(const std::string& s) {
    std::string r = "\"";
    for (unsigned char c : s) {
        if (c == '\\' || c == '"') {
            r += '\\';
            r += static_cast<char>(c);
        } else if (c < 0x20) {
            static const char* hex = "0123456789abcdef";
            r += "\\u00";
            r += hex[c >> 4];
            r += hex[c & 15];
        } else {
            r += static_cast<char>(c);
        }
    }
    r += '"';
    return r;
}

std::string PlasmaScript(const std::string& imageUri, int fillMode) {
    return "var image = " + JsString(imageUri) + ";\n" + "var fillMode = " + std::to_string(fillMode) +
           ";\n" +
           "var all = desktops();\n"
           "for (var i = 0; i < all.length; i++) {\n"
           "    var d = all[i];\n"
           "    d.wallpaperPlugin = \"org.kde.image\";\n"
           "    d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];\n"
           "    d.writeConfig(\"Image\", image);\n"
           "    d.writeConfig(\"FillMode\", fillMode);\n"
           "}\n";
}

// How a desktop took the picture.
enum class Outcome { Shown, NotShown, Unknown };

Outcome FromSettings(SettingsOutcome o) {
    switch (o) {
        case SettingsOutcome::Written:
            return Outcome::Shown;
        case SettingsOutcome::TimedOut:
            return Outcome::Unknown;
        case SettingsOutcome::Failed:
            break;
    }
    return Outcome::NotShown;
}

Outcome SendPlasmaScriptOverDBus(const std::string& script, std::chrono::milliseconds timeout) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return Outcome::NotShown;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.plasmashell"), QStringLiteral("/PlasmaShell"),
        QStringLiteral("org.kde.PlasmaShell"), QStringLiteral("evaluateScript"));
    call << Q(script);
    const QDBusMessage reply = bus.call(call, QDBus::Block, static_cast<int>(timeout.count()));
    if (reply.type() == QDBusMessage::ReplyMessage)
        return Outcome::Shown;
    // No answer in time: the shell may still run the script.
    return reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply") ? Outcome::Unknown
                                                                                    : Outcome::NotShown;
}

// Sway reads its command line as words (quotes group them, ";" and "," end a command) and
// then expands the background path like a shell word (wordexp). Only a path of these
// characters reaches it unchanged whatever the quoting; bytes of UTF-8 letters pass too.
bool SafeForSway(const std::string& path) {
    return std::all_of(path.begin(), path.end(), [](unsigned char c) {
        return c >= 0x80 || std::isalnum(c) || std::strchr("/._-+@%:=", c) != nullptr;
    });
}

// hyprctl joins its arguments into one request line.
bool SafeForHyprctl(const std::string& path) {
    return path.find_first_of("\n\r") == std::string::npos;
}

// A process of another home reads other settings files; one of ours does, or names none.
bool SameHome(const fs::path& process) {
    const char* home = std::getenv("HOME");
    if (!home)
        return true;
    std::ifstream in(process / "environ", std::ios::binary);
    for (std::string variable; std::getline(in, variable, '\0');) {
        if (variable.starts_with("HOME="))
            return variable.substr(5) == home;
    }
    return true;
}

// The profile of a desktop process of `program` ("pcmanfm --desktop --profile LXDE") of this
// user and home, "default" when it names none; nothing when there is no such process.
std::optional<std::string> RunningDesktopProfile(const std::string& program) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string pid = entry.path().filename().string();
        if (pid.empty() ||
            !std::all_of(pid.begin(), pid.end(), [](unsigned char c) { return std::isdigit(c); }))
            continue;
        struct stat st {};
        if (::stat(entry.path().c_str(), &st) != 0 || st.st_uid != ::getuid())
            continue;
        std::ifstream in(entry.path() / "cmdline", std::ios::binary);
        std::vector<std::string> args;
        for (std::string arg; std::getline(in, arg, '\0');)
            args.push_back(arg);
        if (args.empty() || fs::path(args[0]).filename() != program ||
            std::find(args.begin(), args.end(), "--desktop") == args.end() || !SameHome(entry.path()))
            continue;
        for (size_t i = 1; i < args.size(); ++i) {
            if (args[i].starts_with("--profile="))
                return args[i].substr(10);
            if (args[i] == "--profile" && i + 1 < args.size())
                return args[i + 1];
        }
        return "default";
    }
    return std::nullopt;
}

// A value as our INI reader gives it back: one pair of enclosing quotes dropped.
std::string AsRead(const std::string& value) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        return value.substr(1, value.size() - 2);
    return value;
}

// Writes the keys into a section of a settings file (other lines stay) and reads them back;
// true when the file holds them.
bool WriteSettings(const std::string& path, const char* section,
                   const std::vector<std::pair<std::string, std::string>>& keys) {
    try {
        std::error_code ec;
        fs::create_directories(fs::path(path).parent_path(), ec);
        {
            IniFile ini(path);
            for (const auto& [key, value] : keys)
                ini.writeString(section, key, value);
            ini.save();
        }
        const IniFile check(path);
        for (const auto& [key, value] : keys) {
            if (check.readString(section, key, "\x01") != AsRead(value))
                return false;
        }
        return true;
    } catch (...) {
        return false;
    }
}

// QSettings reads a value with "," as a list and interprets backslashes; quoted it is one string.
std::string QSettingsString(const std::string& s) {
    if (s.find_first_of(",;\"\\=") == std::string::npos)
        return s;
    std::string r = "\"";
    for (char c : s) {
        if (c == '\\' || c == '"')
            r += '\\';
        r += c;
    }
    return r + "\"";
}

// GLib's key files read backslashes as escapes and drop leading blanks.
std::string GKeyFileString(const std::string& s) {
    std::string r;
    for (char c : s) {
        if (c == '\\')
            r += '\\';
        r += c;
    }
    if (!r.empty() && r[0] == ' ')
        r = "\\s" + r.substr(1);
    return r;
}

// Runs tools one after the other within one time limit for the desktop. A tool still running
// when it is up is killed, and since the desktop is then evidently stuck, no further tool is
// started.
class ToolRunner {
public:
    explicit ToolRunner(std::chrono::milliseconds limit)
        : deadline_(std::chrono::steady_clock::now() + limit) {}

    // The time limit ran out: what the desktop does with the request is unknown.
    bool stopped() const { return stopped_; }
    // After a call through an interface that did not answer in time.
    void stop() { stopped_ = true; }

    // What is left of the time limit, at least a moment.
    std::chrono::milliseconds left() const {
        const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline_ - std::chrono::steady_clock::now());
        return std::max(rest, std::chrono::milliseconds(1));
    }

    // True when the tool ended normally with exit code 0.
    bool run(const QString& program, const QStringList& args, QByteArray* output = nullptr) {
        if (stopped_ || program.isEmpty())
            return false;
        limitMs_ = static_cast<int>(left().count());
        QProcess p;
        p.setProgram(program);
        p.setArguments(args);
        p.setStandardInputFile(QProcess::nullDevice());
        if (!output)
            p.setStandardOutputFile(QProcess::nullDevice());
        p.setStandardErrorFile(QProcess::nullDevice());
        p.start();
        if (!p.waitForStarted(limitMs_)) {
            if (p.state() != QProcess::NotRunning)
                hangUp(p);
            return false;
        }
        if (!p.waitForFinished(limitMs_)) {
            hangUp(p);
            return false;
        }
        if (output)
            *output = p.readAllStandardOutput();
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

private:
    void hangUp(QProcess& p) {
        stopped_ = true;
        p.kill();
        p.waitForFinished(limitMs_);
    }

    std::chrono::steady_clock::time_point deadline_;
    int limitMs_ = 0;
    bool stopped_ = false;
};

// The desktop is handed a fresh name for every new picture: several desktops ignore a
// picture whose path did not change, others cache by name and time. The name alternates
// between "<stem>-a<ext>" and "<stem>-b<ext>" beside the wallpaper file; the older one is
// removed once the desktop has switched.
class HandedFile {
public:
    HandedFile(fs::path file, const PngConverter& toPng) : file_(std::move(file)), toPng_(toPng) {}

    // The path to hand to the desktop. With needsPng a BMP file is handed as a PNG copy
    // when a converter is at hand.
    const fs::path& get(bool needsPng) {
        if (!made_)
            make(needsPng);
        return handed_;
    }

    // The copy that the desktop showed before, if any.
    const fs::path& previous() const { return previous_; }

    // After the desktop did not take the new copy: it goes, the one shown stays.
    void removeNewCopy() const {
        if (!made_ || handed_ == file_ || handed_ == previous_)
            return;
        std::error_code ec;
        fs::remove(handed_, ec);
    }

    // After the desktop took the new copy: the ones it showed before go.
    void removeOlderCopies() const {
        if (!made_ || handed_ == file_)
            return;
        for (char letter : {'a', 'b'}) {
            for (const fs::path& p : candidates(letter)) {
                if (p == handed_)
                    continue;
                std::error_code ec;
                fs::remove(p, ec);
            }
        }
    }

private:
    std::vector<fs::path> candidates(char letter) const {
        std::vector<std::string> exts = {file_.extension().string(), ".png", ".jpg", ".bmp"};
        std::vector<fs::path> r;
        for (const std::string& ext : exts) {
            fs::path p = copyPath(letter, ext);
            if (std::find(r.begin(), r.end(), p) == r.end())
                r.push_back(p);
        }
        return r;
    }

    fs::path copyPath(char letter, const std::string& ext) const {
        return file_.parent_path() / (file_.stem().string() + "-" + letter + ext);
    }

    void make(bool needsPng) {
        made_ = true;
        handed_ = file_;
        // The newest existing copy is the one the desktop shows now.
        std::optional<fs::file_time_type> newest;
        char current = 0;
        for (char letter : {'a', 'b'}) {
            for (const fs::path& p : candidates(letter)) {
                std::error_code ec;
                auto t = fs::last_write_time(p, ec);
                if (ec)
                    continue;
                if (!newest || t > *newest) {
                    newest = t;
                    current = letter;
                    previous_ = p;
                }
            }
        }
        const char next = current == 'a' ? 'b' : 'a';
        std::error_code ec;
        std::string ext = file_.extension().string();
        std::string lower = ext;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        if (needsPng && lower == ".bmp" && toPng_) {
            const fs::path png = copyPath(next, ".png");
            fs::remove(png, ec);
            bool converted = false;
            try {
                converted = toPng_(file_.string(), png.string());
            } catch (...) {
                converted = false;
            }
            if (converted && fs::exists(png, ec)) {
                handed_ = png;
                return;
            }
            fs::remove(png, ec);
        }
        const fs::path copy = copyPath(next, ext);
        fs::remove(copy, ec);
        fs::create_hard_link(file_, copy, ec);
        if (ec) {
            ec.clear();
            fs::copy_file(file_, copy, fs::copy_options::overwrite_existing, ec);
        }
        if (!ec)
            handed_ = copy;
    }

    fs::path file_;
    const PngConverter& toPng_;
    bool made_ = false;
    fs::path handed_;
    fs::path previous_;
};

class DesktopInstaller {
public:
    DesktopInstaller(const fs::path& file, bool tile, const WallpaperOptions& options)
        : tile_(tile), options_(options), runner_(options.toolTimeout), handed_(file, options.convertToPng) {}

    // The desktop took the new copy, or did not: the copies that no setting names go. When it
    // did not answer in time, it may still take the new copy later or keep showing the old one:
    // both stay until a run that succeeds.
    void tidyUp(bool shown) const {
        if (shown) {
            handed_.removeOlderCopies();
            std::error_code ec;
            if (!staleLink_.empty())
                fs::remove(staleLink_, ec);
        } else if (!runner_.stopped()) {
            handed_.removeNewCopy();
        }
    }

    bool userCommand(const std::string& command) {
        std::vector<std::string> words = SplitCommandLine(command);
        if (words.empty())
            return false;
        const QString program =
            words[0].find('/') != std::string::npos ? Q(words[0]) : FindTool(words[0].c_str());
        if (program.isEmpty())
            return false;
        QStringList args;
        for (size_t i = 1; i < words.size(); ++i) {
            std::string w = words[i];
            for (size_t pos = w.find("%f"); pos != std::string::npos; pos = w.find("%f", pos)) {
                const std::string f = file(false);
                w.replace(pos, 2, f);
                pos += f.size();
            }
            args << Q(w);
        }
        return runner_.run(program, args);
    }

    // True when the desktop took the new copy: its tool succeeded, and where the setting can
    // be read back, it names the copy.
    bool desktop(DesktopKind kind) {
        switch (kind) {
            case DesktopKind::Kde:
                return kde();
            case DesktopKind::Cinnamon:
                return gsettings("org.cinnamon.desktop.background", false);
            case DesktopKind::Mate:
                return mate();
            case DesktopKind::Xfce:
                return xfce();
            case DesktopKind::Lxqt:
                return pcmanfmQt();
            case DesktopKind::Lxde:
                return pcmanfm();
            case DesktopKind::Gnome:
                return gsettings("org.gnome.desktop.background", true);
            case DesktopKind::Hyprland:
                return hyprland();
            case DesktopKind::Sway:
                return sway();
            case DesktopKind::Wayland:
                return otherWayland();
            case DesktopKind::X11:
                return x11();
            case DesktopKind::None:
                return false;
        }
        return false;
    }

private:
    std::string file(bool needsPng) { return handed_.get(needsPng).string(); }
    QString centerOrTile() const { return tile_ ? QStringLiteral("tile") : QStringLiteral("center"); }
    QString gnomeOption() const { return tile_ ? QStringLiteral("wallpaper") : QStringLiteral("centered"); }

    // All keys in one change; a key the desktop's schema lacks (the dark variant before GNOME
    // 42) is passed over.
    bool gsettings(const char* schema, bool darkToo) {
        const std::string uri = FileUri(file(false));
        std::vector<std::pair<std::string, std::string>> keys = {{"picture-uri", uri}};
        if (darkToo)
            keys.emplace_back("picture-uri-dark", uri);
        keys.emplace_back("picture-options", gnomeOption().toStdString());
        return settingsWritten(WriteGSettings(schema, keys, "picture-uri", runner_.left()));
    }

    bool mate() {
        const std::string f = file(false);
        return settingsWritten(
            WriteGSettings("org.mate.background",
                           {{"picture-filename", f}, {"picture-options", gnomeOption().toStdString()}},
                           "picture-filename", runner_.left()));
    }

    bool settingsWritten(SettingsOutcome outcome) {
        const Outcome o = FromSettings(outcome);
        if (o == Outcome::Unknown)
            runner_.stop();
        return o == Outcome::Shown;
    }

    // Without a session bus xfconf-query may end with 0 and change nothing: only reading the
    // property back tells whether the desktop's setting changed.
    bool readBack(const QString& tool, const QStringList& args, const QString& expected) {
        QByteArray value;
        return runner_.run(tool, args, &value) && QString::fromUtf8(value).trimmed() == expected;
    }

    bool xfce() {
        const QString tool = FindTool("xfconf-query");
        if (tool.isEmpty())
            return false;
        const QString channel = QStringLiteral("xfce4-desktop");
        QByteArray listing;
        if (!runner_.run(tool, {"-c", channel, "-l"}, &listing))
            return false;
        QSet<QString> properties;
        QStringList images;
        for (const QByteArray& line : listing.split('\n')) {
            const QString p = QString::fromUtf8(line).trimmed();
            if (p.isEmpty())
                continue;
            properties.insert(p);
            if (p.endsWith(QLatin1String("/last-image")))
                images << p;
        }
        // Before xfdesktop has written its properties (a first login) there are none to
        // change: they are made for every connected monitor on the first workspace.
        if (images.isEmpty()) {
            for (const OutputMode& m : ConnectedOutputs(options_.toolTimeout))
                images << QStringLiteral("/backdrop/screen0/monitor%1/workspace0/last-image").arg(Q(m.name));
        }
        const QString style = QString::number(tile_ ? 2 : 1);
        const QString f = Q(file(false));
        bool shown = !images.isEmpty();
        for (const QString& image : images) {
            if (properties.contains(image)) {
                runner_.run(tool, {"-c", channel, "-p", image, "-s", f});
            } else {
                runner_.run(tool, {"-c", channel, "-p", image, "-n", "-t", "string", "-s", f});
            }
            const QString sibling = image.chopped(int(qstrlen("last-image"))) + QStringLiteral("image-style");
            if (properties.contains(sibling)) {
                runner_.run(tool, {"-c", channel, "-p", sibling, "-s", style});
            } else {
                runner_.run(tool, {"-c", channel, "-p", sibling, "-n", "-t", "int", "-s", style});
            }
            shown = readBack(tool, {"-c", channel, "-p", image}, f) && shown;
        }
        return shown;
    }

    bool kde() {
        const std::string script = PlasmaScript(FileUri(file(false)), tile_ ? 3 : 6);
        if (options_.sendPlasmaScript) {
            options_.sendPlasmaScript(script);
            return true;
        }
        const Outcome o = SendPlasmaScriptOverDBus(script, runner_.left());
        if (o == Outcome::Unknown)
            runner_.stop();
        return o == Outcome::Shown;
    }

    // pcmanfm and pcmanfm-qt asked while their desktop does not run become the first instance
    // themselves and never end; then their settings file is written instead, which the desktop
    // reads when it starts.
    bool pcmanfmQt() {
        const std::optional<std::string> running = RunningDesktopProfile("pcmanfm-qt");
        const std::string f = file(false);
        // It keeps the mode only when its settings hold it, also when it runs.
        const std::string settings =
            UserConfigFolder() + "pcmanfm-qt/" + running.value_or("lxqt") + "/settings.conf";
        const bool written = WriteSettings(
            settings, "Desktop",
            {{"Wallpaper", QSettingsString(f)}, {"WallpaperMode", centerOrTile().toStdString()}});
        if (running) {
            const QString tool = FindTool("pcmanfm-qt");
            if (tool.isEmpty())
                return false;
            runner_.run(tool, {"--set-wallpaper", Q(f), "--wallpaper-mode=" + centerOrTile()});
            return IniFile(settings).readString("Desktop", "Wallpaper", "") == AsRead(QSettingsString(f));
        }
        return written;
    }

    bool pcmanfm() {
        const std::optional<std::string> running = RunningDesktopProfile("pcmanfm");
        const std::string f = file(false);
        if (running) {
            const QString tool = FindTool("pcmanfm");
            return !tool.isEmpty() &&
                   runner_.run(tool, {"--set-wallpaper", Q(f), "--wallpaper-mode=" + centerOrTile()});
        }
        // One file per monitor; the first always.
        const fs::path folder = fs::path(UserConfigFolder()) / "pcmanfm" / "LXDE";
        std::vector<std::string> files = {(folder / "desktop-items-0.conf").string()};
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder, ec)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("desktop-items-") && name.ends_with(".conf") &&
                std::find(files.begin(), files.end(), entry.path().string()) == files.end())
                files.push_back(entry.path().string());
        }
        bool written = true;
        for (const std::string& path : files) {
            written = WriteSettings(path, "*",
                                    {{"wallpaper_mode", centerOrTile().toStdString()},
                                     {"wallpaper", GKeyFileString(f)}}) &&
                      written;
        }
        return written;
    }

    bool sway() {
        const QString tool = FindTool("swaymsg");
        if (tool.isEmpty())
            return false;
        const std::optional<std::string> path = swayPath(file(true));
        if (!path)
            return false;
        return runner_.run(tool, {"output", "*", "bg", Q(*path), centerOrTile()});
    }

    // A path sway cannot read as it stands is handed over as a link of a plain name in the
    // runtime folder; the link's name follows the copy's, so sway sees a new path each time.
    std::optional<std::string> swayPath(const std::string& f) {
        if (SafeForSway(f))
            return f;
        const std::string runtime = UserRuntimeFolder();
        const fs::path link = fs::path(runtime) / fs::path(f).filename();
        std::error_code ec;
        if (!runtime.empty() && SafeForSway(link.string())) {
            fs::remove(link, ec);
            fs::create_symlink(f, link, ec);
            if (!ec) {
                // The link of the copy shown before goes with that copy.
                const fs::path before = fs::path(runtime) / handed_.previous().filename();
                if (!handed_.previous().empty() && before != link && fs::is_symlink(before, ec))
                    staleLink_ = before;
                return link.string();
            }
        }
        ShowError("Das Hintergrundbild kann sway nicht übergeben werden:\n" + f +
                  "\nSway liest Leerzeichen und Zeichen wie ' ( ) ; , $ in diesem Pfad als Befehl, und "
                  "im Laufzeitordner\n" +
                  runtime +
                  "\nließ sich keine Verknüpfung anlegen. Wählen Sie bitte ein Ausgabeverzeichnis, dessen "
                  "Pfad nur Buchstaben, Ziffern und . _ - enthält.");
        return std::nullopt;
    }

    bool hyprland() {
        const QString tool = FindTool("hyprctl");
        if (tool.isEmpty())
            return false;
        const std::string f = file(true);
        if (!SafeForHyprctl(f))
            return false;
        runner_.run(tool, {"hyprpaper", "preload", Q(f)});
        if (!runner_.run(tool, {"hyprpaper", "wallpaper", "," + Q(f)}))
            return false;
        // hyprpaper keeps every preloaded picture in memory until it is unloaded.
        if (!handed_.previous().empty() && SafeForHyprctl(handed_.previous().string())) {
            runner_.run(tool, {"hyprpaper", "unload", Q(handed_.previous())});
        }
        return true;
    }

    bool otherWayland() {
        const QString swww = FindTool("swww");
        if (!swww.isEmpty() && runner_.run(swww, {"query"}))
            return runner_.run(swww, {"img", Q(file(true))});
        if (runner_.stopped())
            return false;
        const QString swaybg = FindTool("swaybg");
        return !swaybg.isEmpty() && startSwaybg(swaybg);
    }

    // swaybg stays running to show the picture. The instance started last time is ended once
    // the new one runs, or every new picture would add another layer and another process; it
    // is ended only then, so that the screen is never left without a background.
    bool startSwaybg(const QString& tool) {
        const std::string runtime = UserRuntimeFolder();
        const std::string pidFile = runtime.empty() ? std::string() : runtime + "zimWandblatt-swaybg.pid";
        qint64 oldPid = 0;
        if (!pidFile.empty()) {
            std::ifstream in(pidFile);
            in >> oldPid;
        }
        QProcess p;
        p.setProgram(tool);
        p.setArguments({"-i", Q(file(true)), "-m", centerOrTile()});
        p.setStandardInputFile(QProcess::nullDevice());
        p.setStandardOutputFile(QProcess::nullDevice());
        p.setStandardErrorFile(QProcess::nullDevice());
        qint64 pid = 0;
        if (!p.startDetached(&pid))
            return false;
        // swaybg gives no sign when it has drawn; one that cannot reach the compositor or
        // read the picture ends at once, so it counts as running once it has lasted a moment.
        for (int i = 0; i < 10; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (!IsSwaybg(pid))
                return false;
        }
        if (!pidFile.empty()) {
            std::ofstream out(pidFile, std::ios::trunc);
            out << pid << '\n';
        }
        if (oldPid > 0 && oldPid != pid && IsSwaybg(oldPid))
            ::kill(static_cast<pid_t>(oldPid), SIGTERM);
        return true;
    }

    // Running (not a zombie) under the name swaybg.
    static bool IsSwaybg(qint64 pid) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string stat;
        std::getline(in, stat);
        const size_t open = stat.find('(');
        const size_t close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 2 >= stat.size())
            return false;
        return stat.substr(open + 1, close - open - 1) == "swaybg" && stat[close + 2] != 'Z';
    }

    // The pixels at hand go straight onto the root window; feh and xwallpaper, which decode the
    // file again, remain for a file alone and for X servers of other visuals.
    bool x11() {
        if (options_.pixels.pixels != nullptr && SetRootWindowPicture(options_.pixels, tile_))
            return true;
        if (const QString feh = FindTool("feh"); !feh.isEmpty())
            return runner_.run(feh, {"--no-fehbg", tile_ ? "--bg-tile" : "--bg-center", Q(file(false))});
        if (const QString xw = FindTool("xwallpaper"); !xw.isEmpty())
            return runner_.run(xw, {tile_ ? "--tile" : "--center", Q(file(true))});
        return false;
    }

    bool tile_;
    const WallpaperOptions& options_;
    ToolRunner runner_;
    HandedFile handed_;
    fs::path staleLink_;
};

void ShowOnDesktop(const std::string& file, bool tile, const WallpaperOptions& options) {
    std::error_code ec;
    if (file.empty() || !fs::is_regular_file(file, ec))
        return;
    const fs::path absolute = fs::absolute(file, ec);
    if (ec)
        return;
    const bool haveCommand = !SplitCommandLine(options.userCommand).empty();
    const DesktopKind kind = haveCommand ? DesktopKind::None : DetectDesktop(CurrentEnvironment());
    if (!haveCommand && kind == DesktopKind::None)
        return;
    DesktopInstaller installer(absolute, tile, options);
    const bool shown = haveCommand ? installer.userCommand(options.userCommand) : installer.desktop(kind);
    installer.tidyUp(shown);
}

// Desktop names as XDG_CURRENT_DESKTOP and the session variables give them, by prefix.
DesktopKind KindOfName(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    if (name.rfind("x-", 0) == 0)
        name.erase(0, 2);
    struct Prefix {
        const char* prefix;
        DesktopKind kind;
    };
    static constexpr std::array<Prefix, 18> kPrefixes = {{
        {"kde", DesktopKind::Kde},
        {"plasma", DesktopKind::Kde},
        {"cinnamon", DesktopKind::Cinnamon},
        {"mate", DesktopKind::Mate},
        {"xfce", DesktopKind::Xfce},
        {"xubuntu", DesktopKind::Xfce},
        {"lxqt", DesktopKind::Lxqt},
        {"lubuntu", DesktopKind::Lxqt},
        {"lxde", DesktopKind::Lxde},
        {"budgie", DesktopKind::Gnome},
        {"deepin", DesktopKind::Gnome},
        {"dde", DesktopKind::Gnome},
        {"unity", DesktopKind::Gnome},
        {"pantheon", DesktopKind::Gnome},
        {"gnome", DesktopKind::Gnome},
        {"ubuntu", DesktopKind::Gnome},
        {"hyprland", DesktopKind::Hyprland},
        {"sway", DesktopKind::Sway},
    }};
    if (name.empty())
        return DesktopKind::None;
    for (const Prefix& p : kPrefixes) {
        if (name.rfind(p.prefix, 0) == 0)
            return p.kind;
    }
    return DesktopKind::None;
}

std::string Lookup(const Environment& env, const char* key) {
    auto it = env.find(key);
    return it == env.end() ? std::string() : it->second;
}

}  // namespace

std::vector<std::string> SplitCommandLine(const std::string& command) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (char c : command) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(word);
    return words;
}

Environment CurrentEnvironment() {
    Environment env;
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    for (const QString& key : system.keys())
        env[key.toStdString()] = system.value(key).toStdString();
    return env;
}

DesktopKind DetectDesktop(const Environment& env) {
    // Of several names ("Budgie:GNOME") the more specific desktop wins; unknown names ("i3")
    // are passed over.
    DesktopKind best = DesktopKind::None;
    const std::string current = Lookup(env, "XDG_CURRENT_DESKTOP");
    size_t start = 0;
    while (start <= current.size()) {
        size_t end = current.find(':', start);
        if (end == std::string::npos)
            end = current.size();
        const DesktopKind k = KindOfName(current.substr(start, end - start));
        if (k != DesktopKind::None && (best == DesktopKind::None || k < best))
            best = k;
        start = end + 1;
    }
    if (best != DesktopKind::None)
        return best;
    for (const char* key : {"XDG_SESSION_DESKTOP", "DESKTOP_SESSION"}) {
        // DESKTOP_SESSION may be the path of the session file.
        const DesktopKind k = KindOfName(fs::path(Lookup(env, key)).filename().string());
        if (k != DesktopKind::None)
            return k;
    }
    if (!Lookup(env, "KDE_FULL_SESSION").empty())
        return DesktopKind::Kde;
    if (!Lookup(env, "SWAYSOCK").empty())
        return DesktopKind::Sway;
    if (!Lookup(env, "HYPRLAND_INSTANCE_SIGNATURE").empty())
        return DesktopKind::Hyprland;
    if (!Lookup(env, "WAYLAND_DISPLAY").empty())
        return DesktopKind::Wayland;
    if (!Lookup(env, "DISPLAY").empty())
        return DesktopKind::X11;
    return DesktopKind::None;
}

void InstallWallpaperFile(const std::string& file, bool tile, const WallpaperOptions& options) {
    // Neither failure is reported: the wallpaper is a side effect of the calendar.
    try {
        WriteRegistryValues(file, tile);
    } catch (...) {
    }
    try {
        ShowOnDesktop(file, tile, options);
    } catch (...) {
    }
}

void InstallWallpaperFile(const std::string& file, bool tile, const std::string& userCommand) {
    WallpaperOptions options;
    options.userCommand = userCommand;
    InstallWallpaperFile(file, tile, options);
}

}  // namespace zim
