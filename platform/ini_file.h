#pragma once
// An INI file held wholly in memory with the rules of the Windows profile functions:
// section and key names compare without case, keys keep their file order, blanks around
// names and values are trimmed, one pair of enclosing quotes is dropped on reading and a
// missing file reads as empty. Writes change only the memory copy; save() writes the file
// atomically. Unknown sections, lines and comments survive a save.
//
// On disk the file is Windows-1252 unless it is valid UTF-8 (or starts with a UTF-8 BOM), or
// has to hold a character Windows-1252 cannot: then it is saved as UTF-8 from then on. Line
// ends are CRLF or LF as the file already has them. In memory all text is UTF-8.

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zim {

// Raised by IniFile::save(); the text is the user-facing German message: "nach <path> kann
// nicht geschrieben werden", followed by the reason in brackets when one is given.
class IniWriteError : public std::runtime_error {
public:
    explicit IniWriteError(const std::string& path, const std::string& reason = "");
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Raised by a write whose section, key or value the file cannot hold on one line: a line break
// or a NUL would end the line there and begin another (a section header, a key of its own), and
// a key with "=" or a leading "[" or ";" would be read back as something else. Derived from
// IniWriteError, so whoever reports a failed save reports this too.
class IniValueError : public IniWriteError {
public:
    using IniWriteError::IniWriteError;
};

class IniFile {
public:
    // Reads the file; a missing or unreadable file gives an empty INI.
    explicit IniFile(std::string path);
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;
    ~IniFile();

    const std::string& fileName() const { return path_; }
    // Reads the file again, dropping unsaved changes.
    void reload();

    std::string readString(std::string_view section, std::string_view key, std::string_view def) const;
    // Like readString without a copy; the view lives until the next write or reload.
    std::string_view readView(std::string_view section, std::string_view key, std::string_view def) const;
    // Decimal with optional sign, or hexadecimal after "$" or "0x"; anything else gives def.
    int readInteger(std::string_view section, std::string_view key, int def) const;
    // Any non-zero integer is true; a missing key or a non-integer gives def.
    bool readBool(std::string_view section, std::string_view key, bool def) const;

    // Key names of a section in file order (a section written twice lists both parts).
    std::vector<std::string> readSection(std::string_view section) const;
    // Every value of a section in file order (quotes dropped), also when a key stands twice.
    std::vector<std::string> readSectionValues(std::string_view section) const;
    // Calls `visit` with each key and value (quotes dropped) of a section in file order, without
    // copying them: for whole sections of a large file.
    void forEachPair(std::string_view section,
                     const std::function<void(std::string_view key, std::string_view value)>& visit) const;
    std::vector<std::string> readSections() const;
    bool sectionExists(std::string_view section) const;
    bool valueExists(std::string_view section, std::string_view key) const;

    // Each write throws IniValueError and changes nothing when the section, key or value cannot
    // be stored as it is (see IniValueError).
    void writeString(std::string_view section, std::string_view key, std::string_view value);
    void writeInteger(std::string_view section, std::string_view key, int value);
    void writeBool(std::string_view section, std::string_view key, bool value);
    void eraseSection(std::string_view section);
    void deleteKey(std::string_view section, std::string_view key);

    // True when writes have not been saved yet.
    bool modified() const { return modified_; }
    // Writes the file atomically with AtomicFile (temporary file in the same folder, flush,
    // rename; a link stays a link and its file gets the text). A file without write permission
    // is refused. Throws IniWriteError; the old file stays whole.
    void save();

    // The text written by save(), in UTF-8 (for tests and diagnostics).
    std::string toText() const;

private:
    struct Line;
    struct Section;
    void parse(std::string_view text);
    Section* findSection(std::string_view section);
    const Section* findSection(std::string_view section) const;
    const Line* findValue(std::string_view section, std::string_view key) const;
    void rebuildIndex();

    std::string path_;
    std::vector<std::string> preamble_;  // lines before the first section
    std::vector<std::unique_ptr<Section>> sections_;
    std::unordered_map<std::string, std::vector<Section*>> sectionIndex_;  // lower-case name
    bool utf8_ = true;
    bool utf8Bom_ = false;
    bool crlf_ = false;
    bool modified_ = false;
};

// Trims blanks (space and tab) at both ends.
std::string_view TrimBlanks(std::string_view s);
// Lower-cases ASCII letters, for case-insensitive comparison of names.
std::string AsciiLower(std::string_view s);
bool SameTextAscii(std::string_view a, std::string_view b);

}  // namespace zim
