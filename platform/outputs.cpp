/*
 * Learns the session's monitors by running the desktop's own tools and reading what they print.
 * ConnectedOutputs picks the tools to try from environment variables in a fixed order and runs
 * each through Report with the same timeout. It hands the output to that tool's parser and returns
 * the first non-empty list. Each parser turns the text or JSON into OutputMode values and uses
 * Turned to swap width and height for quarter-turned monitors. LargestOutput then picks one by
 * pixel area.
 */
#include "platform/outputs.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <cstdlib>
#include <regex>
#include <sstream>

namespace zim {

namespace {

// An unset variable and one set to the empty string both count as absent.
bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// The tool's standard output, or nothing when it is missing, fails or hangs.
std::string Report(const char* tool, const QStringList& args, std::chrono::milliseconds timeout) {
    // A tool that cannot be found on PATH gives an empty report without a process being started.
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(tool));
    if (path.isEmpty())
        return {};
    QProcess p;
    p.setProgram(path);
    p.setArguments(args);
    // No input and discarded errors, so a tool cannot wait for input and its warnings never reach
    // the parser.
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start();
    // The timeout applies to the start, the finish and the wait after a kill separately, so a hung
    // tool can hold the caller up to three times as long.
    const int ms = static_cast<int>(timeout.count());
    if (!p.waitForStarted(ms))
        return {};
    if (!p.waitForFinished(ms)) {
        p.kill();
        p.waitForFinished(ms);
        return {};
    }
    // A crash or a non-zero exit counts as no answer, even when the tool printed something.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput().toStdString();
}

// A monitor turned by 90 or 270 degrees shows its mode on its side: 1920x1080 becomes 1080x1920.
OutputMode Turned(OutputMode m, bool quarterTurn) {
    if (quarterTurn)
        std::swap(m.width, m.height);
    return m;
}

QJsonArray JsonArray(const std::string& json) {
    // Text that is not a JSON array, including an empty report, yields an empty array, so the
    // parsers return nothing.
    return QJsonDocument::fromJson(QByteArray::fromStdString(json)).array();
}

}  // namespace

std::vector<OutputMode> ParseXrandr(const std::string& text) {
    // "HDMI-1 connected primary 3840x2160+0+0 (normal left inverted ...) 600mm x 340mm";
    // a connected output without a mode is switched off.
    static const std::regex line(R"(^(\S+) connected (?:primary )?(\d+)x(\d+)\+-?\d+\+-?\d+)");
    std::vector<OutputMode> outputs;
    std::istringstream in(text);
    // Example: "HDMI-1 connected primary 3840x2160+0+0 ..." gives {HDMI-1, 3840, 2160}. "DP-2
    // disconnected" and "DP-1 connected (normal ...)" do not match and are skipped.
    for (std::string l; std::getline(in, l);) {
        std::smatch m;
        if (std::regex_search(l, m, line))
            outputs.push_back({m[1], std::stoi(m[2]), std::stoi(m[3])});
    }
    return outputs;
}

std::vector<OutputMode> ParseWlrRandr(const std::string& text) {
    // An output's block starts at the line's first column; its lines are indented. The mode
    // marked "current" is the one shown; "Enabled: no" drops the output.
    static const std::regex mode(R"(^\s+(\d+)x(\d+) px.*current)");
    static const std::regex transform(R"(^\s+Transform:\s*(\S+))");
    std::vector<OutputMode> outputs;
    OutputMode current;
    bool enabled = true;
    bool turned = false;
    // Adds the output read so far only when it had a name, was not disabled and had a current
    // mode.
    const auto finish = [&] {
        if (!current.name.empty() && enabled && current.width > 0)
            outputs.push_back(Turned(current, turned));
    };
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        if (l.empty())
            continue;
        // An unindented line starts a new output: the one before is finished and the flags reset.
        // The name is the text up to the first space.
        if (l[0] != ' ' && l[0] != '\t') {
            finish();
            current = {l.substr(0, l.find(' ')), 0, 0};
            enabled = true;
            turned = false;
            continue;
        }
        std::smatch m;
        // Tested before the mode, so a line reading "Enabled: no" disables the output even if it
        // also matched the mode pattern.
        if (l.find("Enabled: no") != std::string::npos) {
            enabled = false;
        } else if (std::regex_search(l, m, mode)) {
            current.width = std::stoi(m[1]);
            current.height = std::stoi(m[2]);
        } else if (std::regex_search(l, m, transform)) {
            const std::string t = m[1];
            // Example: "Transform: flipped-270" turns the output, while "normal" and "180" leave
            // it as it is.
            turned = t.find("90") != std::string::npos || t.find("270") != std::string::npos;
        }
    }
    finish();
    return outputs;
}

std::vector<OutputMode> ParseSwayOutputs(const std::string& json) {
    std::vector<OutputMode> outputs;
    for (const QJsonValue& v : JsonArray(json)) {
        const QJsonObject o = v.toObject();
        // An output without an "active" key counts as active.
        if (!o.value(QStringLiteral("active")).toBool(true))
            continue;
        const QJsonObject mode = o.value(QStringLiteral("current_mode")).toObject();
        const QString transform = o.value(QStringLiteral("transform")).toString();
        OutputMode m{o.value(QStringLiteral("name")).toString().toStdString(),
                     mode.value(QStringLiteral("width")).toInt(),
                     mode.value(QStringLiteral("height")).toInt()};
        // Outputs without a current mode report 0 or missing sizes and are dropped.
        if (m.width > 0 && m.height > 0)
            outputs.push_back(Turned(
                m, transform.contains(QStringLiteral("90")) || transform.contains(QStringLiteral("270"))));
    }
    return outputs;
}

std::vector<OutputMode> ParseHyprMonitors(const std::string& json) {
    std::vector<OutputMode> outputs;
    for (const QJsonValue& v : JsonArray(json)) {
        const QJsonObject o = v.toObject();
        // A monitor without a "disabled" key counts as enabled.
        if (o.value(QStringLiteral("disabled")).toBool(false))
            continue;
        OutputMode m{o.value(QStringLiteral("name")).toString().toStdString(),
                     o.value(QStringLiteral("width")).toInt(), o.value(QStringLiteral("height")).toInt()};
        // Transforms 1, 3, 5 and 7 are the quarter turns.
        if (m.width > 0 && m.height > 0)
            outputs.push_back(Turned(m, o.value(QStringLiteral("transform")).toInt() % 2 == 1));
    }
    return outputs;
}

std::vector<OutputMode> ConnectedOutputs(std::chrono::milliseconds timeout) {
    // Wayland's own tools first: Xwayland may report scaled sizes.
    if (IsSet("SWAYSOCK")) {
        // An empty result, from a missing tool or a report that parses to nothing, falls through
        // to the next tool.
        if (auto r = ParseSwayOutputs(Report("swaymsg", {"-t", "get_outputs", "-r"}, timeout)); !r.empty())
            return r;
    }
    if (IsSet("HYPRLAND_INSTANCE_SIGNATURE")) {
        if (auto r = ParseHyprMonitors(Report("hyprctl", {"monitors", "-j"}, timeout)); !r.empty())
            return r;
    }
    if (IsSet("WAYLAND_DISPLAY")) {
        if (auto r = ParseWlrRandr(Report("wlr-randr", {}, timeout)); !r.empty())
            return r;
    }
    if (IsSet("DISPLAY")) {
        if (auto r = ParseXrandr(Report("xrandr", {"--query"}, timeout)); !r.empty())
            return r;
    }
    return {};
}

OutputMode LargestOutput(const std::vector<OutputMode>& outputs) {
    OutputMode best;
    for (const OutputMode& m : outputs) {
        // The product is taken in long long so that large modes cannot overflow int. The strict
        // comparison keeps the first of equal outputs.
        if (static_cast<long long>(m.width) * m.height > static_cast<long long>(best.width) * best.height)
            best = m;
    }
    return best;
}

}  // namespace zim
