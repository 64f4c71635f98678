#include "platform/ini_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/atomic_file.h"
#include "platform/utf8.h"

namespace zim {

namespace fs = std::filesystem;

// One line of a section: a key with its value, held as "key=value" in one string (a file of a
// million entries has a million lines, and three strings a line cost more than the text), or
// any other line kept as it stood.
struct IniFile::Line {
    static constexpr size_t kNotAPair = static_cast<size_t>(-1);
    std::string text;
    size_t keyLength = kNotAPair;

    static Line Pair(std::string_view key, std::string_view value) {
        Line l;
        l.text.reserve(key.size() + 1 + value.size());
        l.text.append(key).append("=").append(value);
        l.keyLength = key.size();
        return l;
    }
    static Line Other(std::string_view raw) {
        Line l;
        l.text = std::string(raw);
        return l;
    }
    bool isPair() const { return keyLength != kNotAPair; }
    // Trimmed.
    std::string_view key() const { return std::string_view(text).substr(0, keyLength); }
    std::string_view value() const { return std::string_view(text).substr(keyLength + 1); }
    void setValue(std::string_view value) {
        text.resize(keyLength + 1);
        text.append(value);
    }
};

namespace {

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// SameTextAscii, inline for the lookups below.
inline bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    }
    return true;
}

// Files with up to this many sections find a section by comparing names: cheaper than building
// the lower-case name and hashing it for the index, for the few sections a data file has.
constexpr size_t kSectionScanLimit = 32;

// FNV-1a over the lower-cased letters, then a finaliser that spreads the bits, so that keys
// such as "0000".."9999" do not cluster in the open-addressing table below.
std::uint32_t KeyHash(std::string_view key) {
    std::uint32_t h = 2166136261u;
    for (char c : key) {
        h ^= static_cast<unsigned char>(LowerAscii(c));
        h *= 16777619u;
    }
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

}  // namespace

struct IniFile::Section {
    std::string name;    // as written in the header
    std::string header;  // the header line as it stood, re-written unchanged
    std::vector<Line> lines;

    // Key -> first line with that key: an open-addressing table of small slots. The day model
    // looks up every entry of the file once per painted day; a node-based map would chase a
    // pointer per probe through memory that a file of thousands of entries does not keep in
    // cache, while here a lookup touches one slot and the line itself.
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t line = 0;  // line index + 1; 0 marks an empty slot
    };
    std::vector<Slot> slots;
    size_t keyCount = 0;

    static constexpr size_t npos = static_cast<size_t>(-1);

    void reindex() {
        slots.clear();
        keyCount = 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].isPair())
                addKey(i);
        }
    }

    // Index of the first line with the (trimmed) key, compared without case; npos if none.
    size_t findKey(std::string_view key) const {
        if (slots.empty())
            return npos;
        const std::uint32_t h = KeyHash(key);
        const size_t mask = slots.size() - 1;
        for (size_t i = h & mask;; i = (i + 1) & mask) {
            const Slot& s = slots[i];
            if (s.line == 0)
                return npos;
            if (s.hash == h && EqualNoCase(lines[s.line - 1].key(), key))
                return s.line - 1;
        }
    }

    // Records line `index` under its key unless an earlier line holds the key already.
    void addKey(size_t index) {
        if ((keyCount + 1) * 2 > slots.size())
            grow();
        const std::string_view key = lines[index].key();
        const std::uint32_t h = KeyHash(key);
        const size_t mask = slots.size() - 1;
        for (size_t i = h & mask;; i = (i + 1) & mask) {
            Slot& s = slots[i];
            if (s.line == 0) {
                s = {h, static_cast<std::uint32_t>(index + 1)};
                ++keyCount;
                return;
            }
            if (s.hash == h && EqualNoCase(lines[s.line - 1].key(), key))
                return;
        }
    }

    void grow() {
        std::vector<Slot> old = std::move(slots);
        slots.assign(std::max<size_t>(16, old.size() * 2), Slot{});
        const size_t mask = slots.size() - 1;
        for (const Slot& s : old) {
            if (s.line == 0)
                continue;
            size_t i = s.hash & mask;
            while (slots[i].line != 0)
                i = (i + 1) & mask;
            slots[i] = s;
        }
    }
};

IniWriteError::IniWriteError(const std::string& path, const std::string& reason)
    : std::runtime_error("nach " + path + " kann nicht geschrieben werden" +
                         (reason.empty() ? "" : " (" + reason + ")")),
      path_(path) {}

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

std::string AsciiLower(std::string_view s) {
    std::string r(s);
    for (char& c : r) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return r;
}

bool SameTextAscii(std::string_view a, std::string_view b) {
    return EqualNoCase(a, b);
}

namespace {

bool ParseInt(std::string_view text, int& out) {
    text = TrimBlanks(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (!text.empty() && text.front() == '$') {
        base = 16;
        text.remove_prefix(1);
    } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty())
        return false;
    unsigned long long v = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), v, base);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size())
        return false;
    // Hexadecimal values cover the full 32 bits (colours such as $80000018).
    if (base == 16) {
        if (v > 0xFFFFFFFFull)
            return false;
        const auto u = static_cast<uint32_t>(v);
        out = negative ? -static_cast<int32_t>(u) : static_cast<int32_t>(u);
        return true;
    }
    if (v > (negative ? 2147483648ull : 2147483647ull))
        return false;
    out = negative ? static_cast<int>(-static_cast<long long>(v)) : static_cast<int>(v);
    return true;
}

// What would end a stored line early, in words; empty when there is nothing.
std::string_view LineBreakIn(std::string_view text) {
    if (text.find_first_of("\r\n") != std::string_view::npos)
        return "einen Zeilenumbruch";
    if (text.find('\0') != std::string_view::npos)
        return "ein Nullzeichen";
    return {};
}

// Why the section, key or value cannot be written as one line that reads back as written; empty
// when it can.
std::string UnstorableReason(std::string_view section, std::string_view key, std::string_view value) {
    section = TrimBlanks(section);
    key = TrimBlanks(key);
    const auto in = [&] { return " in [" + std::string(section) + "]"; };
    if (const auto cause = LineBreakIn(section); !cause.empty())
        return "ein Abschnittsname enthält " + std::string(cause);
    if (section.find(']') != std::string_view::npos)
        return "der Abschnittsname " + std::string(section) + " enthält \"]\"";
    if (const auto cause = LineBreakIn(key); !cause.empty())
        return "ein Schlüssel" + in() + " enthält " + std::string(cause);
    if (key.find('=') != std::string_view::npos)
        return "der Schlüssel " + std::string(key) + in() + " enthält \"=\"";
    if (!key.empty() && (key.front() == '[' || key.front() == ';'))
        return "der Schlüssel " + std::string(key) + in() + " beginnt mit \"" + key.front() + "\"";
    if (const auto cause = LineBreakIn(value); !cause.empty())
        return "der Wert von " + std::string(key) + in() + " enthält " + std::string(cause);
    return {};
}

// Into one string of the file's size: a stream copied through a string stream holds the text
// two or three times over while it grows.
std::string ReadWholeFile(const std::string& path) {
    std::string bytes;
    std::ifstream in(path, std::ios::binary);
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (!in || ec)
        return bytes;
    bytes.resize(static_cast<size_t>(size));
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
    // A file that grew meanwhile is read to its end.
    char more[65536];
    while (in.read(more, sizeof more) || in.gcount() > 0)
        bytes.append(more, static_cast<size_t>(in.gcount()));
    return bytes;
}

std::string_view DropQuotes(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        return v.substr(1, v.size() - 2);
    }
    return v;
}

}  // namespace

IniFile::IniFile(std::string path) : path_(std::move(path)) {
    reload();
}

IniFile::~IniFile() = default;

void IniFile::reload() {
    preamble_.clear();
    sections_.clear();
    sectionIndex_.clear();
    modified_ = false;
    utf8_ = true;
    utf8Bom_ = false;
    crlf_ = false;

    std::string bytes;
    std::error_code ec;
    if (!path_.empty() && fs::is_regular_file(path_, ec))
        bytes = ReadWholeFile(path_);
    std::string_view view(bytes);
    if (view.substr(0, 3) == "\xEF\xBB\xBF") {
        utf8Bom_ = true;
        view.remove_prefix(3);
    }
    const auto firstNl = view.find('\n');
    crlf_ = firstNl != std::string_view::npos && firstNl > 0 && view[firstNl - 1] == '\r';
    if (utf8Bom_ || IsValidUtf8(view)) {
        parse(view);
    } else {
        utf8_ = false;
        parse(Cp1252ToUtf8(view));
    }
}

void IniFile::parse(std::string_view text) {
    Section* current = nullptr;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        // Every carriage return at the end: with one taken off, "\r\r\n" would leave one in the
        // line, to be written back before the line end and lose one more at each save.
        while (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);

        const std::string_view trimmed = TrimBlanks(line);
        if (!trimmed.empty() && trimmed.front() == '[') {
            const auto close = trimmed.find(']');
            if (close != std::string_view::npos) {
                auto sec = std::make_unique<Section>();
                sec->name = std::string(TrimBlanks(trimmed.substr(1, close - 1)));
                sec->header = std::string(line);
                current = sec.get();
                sections_.push_back(std::move(sec));
                continue;
            }
        }
        const auto eq = line.find('=');
        if (current && eq != std::string_view::npos && !trimmed.empty() && trimmed.front() != ';') {
            // Carriage returns at the end too: written before the line end they would be read
            // as part of it next time.
            std::string_view value = line.substr(eq + 1);
            while (!value.empty() && (value.back() == '\r' || value.back() == ' ' || value.back() == '\t'))
                value.remove_suffix(1);
            current->lines.push_back(Line::Pair(TrimBlanks(line.substr(0, eq)), TrimBlanks(value)));
        } else if (current) {
            current->lines.push_back(Line::Other(line));
        } else {
            preamble_.emplace_back(line);
        }
    }
    rebuildIndex();
}

void IniFile::rebuildIndex() {
    sectionIndex_.clear();
    for (auto& s : sections_) {
        s->reindex();
        sectionIndex_[AsciiLower(s->name)].push_back(s.get());
    }
}

IniFile::Section* IniFile::findSection(std::string_view section) {
    const auto it = sectionIndex_.find(AsciiLower(TrimBlanks(section)));
    return it == sectionIndex_.end() || it->second.empty() ? nullptr : it->second.front();
}

const IniFile::Section* IniFile::findSection(std::string_view section) const {
    return const_cast<IniFile*>(this)->findSection(section);
}

const IniFile::Line* IniFile::findValue(std::string_view section, std::string_view key) const {
    const std::string_view trimmedKey = TrimBlanks(key);
    if (sections_.size() <= kSectionScanLimit) {
        // The sections of a name in file order, as the index lists them.
        const std::string_view name = TrimBlanks(section);
        for (const auto& s : sections_) {
            if (!EqualNoCase(s->name, name))
                continue;
            const size_t k = s->findKey(trimmedKey);
            if (k != Section::npos)
                return &s->lines[k];
        }
        return nullptr;
    }
    const auto it = sectionIndex_.find(AsciiLower(TrimBlanks(section)));
    if (it == sectionIndex_.end())
        return nullptr;
    for (const Section* s : it->second) {
        const size_t k = s->findKey(trimmedKey);
        if (k != Section::npos)
            return &s->lines[k];
    }
    return nullptr;
}

std::string IniFile::readString(std::string_view section, std::string_view key, std::string_view def) const {
    return std::string(readView(section, key, def));
}

std::string_view IniFile::readView(std::string_view section, std::string_view key,
                                   std::string_view def) const {
    const Line* l = findValue(section, key);
    return l ? DropQuotes(l->value()) : def;
}

int IniFile::readInteger(std::string_view section, std::string_view key, int def) const {
    const Line* l = findValue(section, key);
    int result;
    return l && ParseInt(DropQuotes(l->value()), result) ? result : def;
}

bool IniFile::readBool(std::string_view section, std::string_view key, bool def) const {
    return readInteger(section, key, def ? 1 : 0) != 0;
}

std::vector<std::string> IniFile::readSection(std::string_view section) const {
    std::vector<std::string> keys;
    const auto it = sectionIndex_.find(AsciiLower(TrimBlanks(section)));
    if (it == sectionIndex_.end())
        return keys;
    for (const Section* s : it->second) {
        for (const Line& l : s->lines) {
            if (l.isPair())
                keys.emplace_back(l.key());
        }
    }
    return keys;
}

std::vector<std::string> IniFile::readSectionValues(std::string_view section) const {
    std::vector<std::string> values;
    const auto it = sectionIndex_.find(AsciiLower(TrimBlanks(section)));
    if (it == sectionIndex_.end())
        return values;
    for (const Section* s : it->second) {
        for (const Line& l : s->lines) {
            if (l.isPair())
                values.emplace_back(DropQuotes(l.value()));
        }
    }
    return values;
}

void IniFile::forEachPair(std::string_view section,
                          const std::function<void(std::string_view, std::string_view)>& visit) const {
    const auto it = sectionIndex_.find(AsciiLower(TrimBlanks(section)));
    if (it == sectionIndex_.end())
        return;
    for (const Section* s : it->second) {
        for (const Line& l : s->lines) {
            if (l.isPair())
                visit(l.key(), DropQuotes(l.value()));
        }
    }
}

std::vector<std::string> IniFile::readSections() const {
    std::vector<std::string> names;
    for (const auto& s : sections_) {
        if (std::none_of(names.begin(), names.end(),
                         [&](const std::string& n) { return SameTextAscii(n, s->name); })) {
            names.push_back(s->name);
        }
    }
    return names;
}

bool IniFile::sectionExists(std::string_view section) const {
    return findSection(section) != nullptr;
}

bool IniFile::valueExists(std::string_view section, std::string_view key) const {
    return findValue(section, key) != nullptr;
}

void IniFile::writeString(std::string_view section, std::string_view key, std::string_view value) {
    if (const std::string reason = UnstorableReason(section, key, value); !reason.empty())
        throw IniValueError(path_, reason);
    modified_ = true;
    const std::string_view trimmedKey = TrimBlanks(key);
    const auto it = sectionIndex_.find(AsciiLower(TrimBlanks(section)));
    if (it != sectionIndex_.end()) {
        for (Section* s : it->second) {
            const size_t k = s->findKey(trimmedKey);
            if (k != Section::npos) {
                s->lines[k].setValue(value);
                return;
            }
        }
    }
    Section* target = findSection(section);
    if (!target) {
        auto sec = std::make_unique<Section>();
        sec->name = std::string(TrimBlanks(section));
        sec->header = "[" + sec->name + "]";
        target = sec.get();
        sections_.push_back(std::move(sec));
        sectionIndex_[AsciiLower(target->name)].push_back(target);
    }
    // New keys go after the section's last key, before trailing blank lines and comments.
    size_t at = target->lines.size();
    while (at > 0 && !target->lines[at - 1].isPair())
        --at;
    Line l = Line::Pair(TrimBlanks(key), value);
    if (at == target->lines.size()) {
        target->lines.push_back(std::move(l));
        target->addKey(at);
    } else {
        target->lines.insert(target->lines.begin() + static_cast<long>(at), std::move(l));
        target->reindex();
    }
}

void IniFile::writeInteger(std::string_view section, std::string_view key, int value) {
    writeString(section, key, std::to_string(value));
}

void IniFile::writeBool(std::string_view section, std::string_view key, bool value) {
    writeString(section, key, value ? "1" : "0");
}

void IniFile::eraseSection(std::string_view section) {
    const std::string lower = AsciiLower(TrimBlanks(section));
    const auto before = sections_.size();
    sections_.erase(std::remove_if(sections_.begin(), sections_.end(),
                                   [&](const auto& s) { return AsciiLower(s->name) == lower; }),
                    sections_.end());
    if (sections_.size() != before) {
        modified_ = true;
        sectionIndex_.erase(lower);
    }
}

void IniFile::deleteKey(std::string_view section, std::string_view key) {
    const auto it = sectionIndex_.find(AsciiLower(TrimBlanks(section)));
    if (it == sectionIndex_.end())
        return;
    const std::string_view trimmedKey = TrimBlanks(key);
    for (Section* s : it->second) {
        const size_t k = s->findKey(trimmedKey);
        if (k != Section::npos) {
            s->lines.erase(s->lines.begin() + static_cast<long>(k));
            s->reindex();
            modified_ = true;
            return;
        }
    }
}

std::string IniFile::toText() const {
    const char* nl = crlf_ ? "\r\n" : "\n";
    const size_t nlSize = crlf_ ? 2 : 1;
    // Sized first: a text grown by doubling holds up to twice its size while it is made.
    size_t size = 0;
    for (const auto& l : preamble_)
        size += l.size() + nlSize;
    for (const auto& s : sections_) {
        size += s->header.size() + nlSize;
        for (const Line& l : s->lines)
            size += l.text.size() + nlSize;
    }
    std::string out;
    out.reserve(size);
    for (const auto& l : preamble_)
        out.append(l).append(nl);
    for (const auto& s : sections_) {
        out.append(s->header).append(nl);
        for (const Line& l : s->lines)
            out.append(l.text).append(nl);
    }
    return out;
}

void IniFile::save() {
    std::string bytes = toText();
    if (!utf8_) {
        // A text Windows-1252 cannot hold ("Święto", an emoji) is never turned into "?": the
        // file is written as UTF-8 from then on, as new files are.
        std::string narrow = Utf8ToCp1252(bytes);
        if (Cp1252ToUtf8(narrow) == bytes)
            bytes = std::move(narrow);
        else
            utf8_ = true;
    }
    if (utf8Bom_)
        bytes.insert(0, "\xEF\xBB\xBF");

    if (path_.empty())
        throw IniWriteError(path_,
                            WriteFailureReason(std::make_error_code(std::errc::no_such_file_or_directory)));
    struct stat st {};
    if (::stat(path_.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            throw IniWriteError(path_, "keine gewöhnliche Datei");
        // Refuse a file that its owner made read-only, even when running as root.
        if ((st.st_mode & S_IWUSR) == 0)
            throw IniWriteError(path_, "die Datei ist schreibgeschützt");
    }
    AtomicFile file(path_);
    if (!(file.open() && file.write(bytes) && file.commit()))
        throw IniWriteError(path_, WriteFailureReason(file.error()));
    modified_ = false;
}

}  // namespace zim
