/*
 * Keeps the editor's unsaved changes in an INI file beside the program settings. WriteRecoveryCopy
 * builds the whole file in memory and replaces the old one atomically, ReadRecoveryCopy reads it
 * back section by section, and RemoveRecoveryCopy deletes it. Both sides take their section names
 * from RowSectionName, kSectionStandard and the constants below, so a name changed on one side
 * must change on the other.
 */
#include "editor/recovery_copy.h"

#include <filesystem>
#include <string_view>

#include "core/data_folder.h"
#include "platform/atomic_file.h"
#include "platform/ini_file.h"

namespace zim {

namespace {

// The copy is an INI file: the data file's own sections for what the editor holds, the same
// names after "Basis " for what it had loaded.
constexpr std::string_view kSection = "Wiederherstellung";
constexpr std::string_view kBasePrefix = "Basis ";
constexpr std::string_view kOptionsInFile = "Basis Datei";

// Rows are keyed by their position through EntryKey; the read takes back only the section's
// values.
void WriteRows(IniFile& ini, const std::string& section, const TRows& rows) {
    for (size_t i = 0; i < rows.size(); ++i)
        ini.writeString(section, EntryKey(i), rows[i]);
}

void WriteValues(IniFile& ini, std::string_view section, const TKeyValues& values) {
    for (const auto& [key, value] : values)
        ini.writeString(section, key, value);
}

// Pairs the section's keys with its values by position and stops at the shorter of the two lists.
TKeyValues ReadValues(const IniFile& ini, std::string_view section) {
    TKeyValues values;
    const std::vector<std::string> keys = ini.readSection(section);
    const std::vector<std::string> texts = ini.readSectionValues(section);
    for (size_t i = 0; i < keys.size() && i < texts.size(); ++i)
        values.emplace_back(keys[i], texts[i]);
    return values;
}

}  // namespace

// For example "zim.ini" gives "zim.ungesichert.ini", while a name without ".ini" keeps its ending:
// "zim.cfg" gives "zim.cfg.ungesichert.ini".
std::string RecoveryCopyPath() {
    std::string path = ProgramSettingsFileName();
    constexpr std::string_view ini = ".ini";
    if (path.size() >= ini.size() && path.compare(path.size() - ini.size(), ini.size(), ini) == 0)
        path.resize(path.size() - ini.size());
    return path + ".ungesichert.ini";
}

bool WriteRecoveryCopy(const TRecoveryCopy& copy) {
    IniFile ini("");
    ini.writeString(kSection, "Datendatei", copy.dataFile);
    ini.writeString(kSection, "Zeitpunkt", std::to_string(copy.written));
    for (size_t i = 0; i < copy.lines.sections.size(); ++i) {
        const std::string section(RowSectionName(i));
        WriteRows(ini, section, copy.lines.sections[i]);
        WriteRows(ini, std::string(kBasePrefix) + section, copy.base.lines.sections[i]);
    }
    WriteValues(ini, kSectionStandard, copy.options);
    WriteValues(ini, std::string(kBasePrefix) + std::string(kSectionStandard), copy.base.optionsWritten);
    WriteValues(ini, kOptionsInFile, copy.base.optionsInFile);
    const std::string path = RecoveryCopyPath();
    // A failure to create the folder is ignored here; the atomic write then fails, and its result
    // is what the caller gets.
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    return WriteFileAtomically(path, ini.toText());
}

std::optional<TRecoveryCopy> ReadRecoveryCopy() {
    const IniFile ini(RecoveryCopyPath());
    TRecoveryCopy copy;
    copy.dataFile = ini.readString(kSection, "Datendatei", "");
    // An empty name, whether absent or written empty, means no copy, and the other sections are
    // not read.
    if (copy.dataFile.empty())
        return std::nullopt;
    try {
        // A time that is no number or does not fit 64 bits makes stoll throw; it is then read as 0
        // rather than dropping the copy.
        copy.written = std::stoll(ini.readString(kSection, "Zeitpunkt", "0"));
    } catch (const std::exception&) {
        copy.written = 0;
    }
    for (size_t i = 0; i < copy.lines.sections.size(); ++i) {
        const std::string section(RowSectionName(i));
        copy.lines.sections[i] = ini.readSectionValues(section);
        copy.base.lines.sections[i] = ini.readSectionValues(std::string(kBasePrefix) + section);
    }
    copy.options = ReadValues(ini, kSectionStandard);
    copy.base.optionsWritten = ReadValues(ini, std::string(kBasePrefix) + std::string(kSectionStandard));
    copy.base.optionsInFile = ReadValues(ini, kOptionsInFile);
    return copy;
}

void RemoveRecoveryCopy() {
    std::error_code ec;
    // The error-code overload throws nothing, so a copy that is already gone is no failure.
    std::filesystem::remove(RecoveryCopyPath(), ec);
}

}  // namespace zim
