/*
 * Reads and writes texts of fields separated by ";" and parses integer texts strictly. FieldOf,
 * SplitFields and TextAfterField find fields by counting ";" from the start, and FieldOf and
 * TextAfterField do so through FieldStart. Field 0 keeps its blanks, while later fields are
 * trimmed with TrimField. AppendField and JoinFields close every field with ";", so a joined line
 * read back has one more, empty field after the last. StrToInt and StrToIntDef both rest on
 * TryStrToInt and differ only in throwing or falling back.
 */
#include "core/fields.h"

#include <charconv>

#include "platform/messages.h"

namespace zim {

namespace {

bool IsBlank(char c) {
    // Every byte up to the space counts, control characters included. The cast keeps bytes from
    // 0x80 upwards, where char is signed, from counting as blanks.
    return static_cast<unsigned char>(c) <= ' ';
}

// Start of field n (n >= 1) behind its ";", or npos when the text has fewer ";".
size_t FieldStart(std::string_view text, int n) {
    size_t pos = 0;
    // For "a;b;c" and n = 2, the second ";" lies at 3, so the field starts at 4.
    for (int i = 0; i < n; ++i) {
        const size_t semi = text.find(';', pos);
        if (semi == std::string_view::npos)
            return std::string_view::npos;
        pos = semi + 1;
    }
    return pos;
}

}  // namespace

std::string_view TrimField(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string FieldOf(std::string_view text, int n) {
    if (n < 0)
        return {};
    const size_t start = n == 0 ? 0 : FieldStart(text, n);
    if (start == std::string_view::npos)
        return {};
    const size_t end = text.find(';', start);
    // If there is no further ";", npos as the length takes the rest of the text.
    const std::string_view field = text.substr(start, end == std::string_view::npos ? end : end - start);
    return std::string(n == 0 ? field : TrimField(field));
}

std::vector<std::string> SplitFields(std::string_view text, int count) {
    std::vector<std::string> fields;
    fields.reserve(count > 0 ? static_cast<size_t>(count) : 0);
    // One pass over the text: FieldOf per field would rescan long lines for every field.
    size_t pos = 0;
    bool more = true;
    for (int n = 0; n < count; ++n) {
        // Once the text runs out, the remaining slots are empty. For example, "a;b" with count 4
        // gives "a", "b", "", "".
        if (!more) {
            fields.emplace_back();
            continue;
        }
        const size_t end = text.find(';', pos);
        const std::string_view field =
            text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        fields.emplace_back(n == 0 ? field : TrimField(field));
        if (end == std::string_view::npos) {
            more = false;
        } else {
            pos = end + 1;
        }
    }
    return fields;
}

std::string TextAfterField(std::string_view text, int n) {
    // For n below 1, the whole text is returned unchanged.
    if (n < 1)
        return std::string(text);
    const size_t start = FieldStart(text, n);
    return start == std::string_view::npos ? std::string() : std::string(text.substr(start));
}

void AppendField(std::string& line, std::string_view field) {
    line.append(field);
    // Every field gets its ";", so {"a","b"} joins to "a;b;".
    line.push_back(';');
}

std::string JoinFields(const std::vector<std::string>& fields) {
    std::string line;
    for (const auto& f : fields)
        AppendField(line, f);
    return line;
}

bool TryStrToInt(std::string_view text, int32_t& out) {
    if (text.empty())
        return false;
    if (text.front() == '$') {
        text.remove_prefix(1);
        if (text.empty())
            return false;
        // Leading zeros are dropped so that only significant digits count. The size > 1 test keeps
        // a lone "0".
        while (text.size() > 1 && text.front() == '0')
            text.remove_prefix(1);
        // More than eight hex digits cannot fit in 32 bits.
        if (text.size() > 8)
            return false;
        uint32_t v = 0;
        const auto res = std::from_chars(text.data(), text.data() + text.size(), v, 16);
        if (res.ec != std::errc() || res.ptr != text.data() + text.size())
            return false;
        // The bits are taken as they stand: "$FFFFFFFF" gives -1.
        out = static_cast<int32_t>(v);
        return true;
    }
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // from_chars would take a second sign; only digits may follow.
    if (text.empty() || text.front() < '0' || text.front() > '9')
        return false;
    uint64_t v = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), v, 10);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size())
        return false;
    // The accepted range is -2147483648 to 2147483647.
    if (v > (negative ? 2147483648ull : 2147483647ull))
        return false;
    // The negation happens in 64 bits, so 2147483648 becomes INT32_MIN without overflowing.
    out = static_cast<int32_t>(negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v));
    return true;
}

int32_t StrToInt(std::string_view text) {
    int32_t v = 0;
    if (!TryStrToInt(text, v))
        throw ConvertError("'" + std::string(text) + "' ist kein gültiger Integerwert");
    return v;
}

int32_t StrToIntDef(std::string_view text, int32_t def) {
    int32_t v = 0;
    // Any text TryStrToInt rejects yields def.
    return TryStrToInt(text, v) ? v : def;
}

}  // namespace zim
