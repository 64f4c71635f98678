/*
 * Builds the benchmark data file as text. Each entry index seeds its own splitmix64 generator, so
 * the output depends only on the options, and the index modulo 5 picks the entry's kind and
 * section. Entries are collected per section, then written after a Standard section that holds a
 * countdown ten years ahead, and before a fixed Notiz section. WriteBenchDataFile puts that text
 * on disk, and MakeTempFolder and RemoveFolder give callers a folder to hold it.
 */
#include "bench_data.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string_view>

#include "core/dates.h"
#include "core/entries.h"

namespace zim::bench {

namespace fs = std::filesystem;

namespace {

// splitmix64: the same numbers on every machine and standard library, unlike the
// distributions of <random>.
class Numbers {
public:
    explicit Numbers(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        // The state moves on by a fixed constant per call, and two multiply-xorshift rounds mix
        // it, so neighbouring seeds still give unrelated outputs.
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 .. n-1
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    template <typename T, size_t N>
    const T& pick(const std::array<T, N>& items) {
        return items[static_cast<size_t>(below(static_cast<int>(N)))];
    }

private:
    std::uint64_t state_;
};

constexpr std::array<std::string_view, 8> kColors = {"clYellow", "clFuchsia", "clLime",   "clGreen",
                                                     "clAqua",   "clRed",     "clSilver", "$0080C0FF"};
constexpr std::array<std::string_view, 12> kAppointments = {
    "Weihnachtsfeier", "Zahnarzt",  "Elternabend",    "Friseur",    "Bürgerbüro", "Werkstatt",
    "Steuererklärung", "Chorprobe", "Vereinssitzung", "Kinderarzt", "Grillfest",  "Flug nach München"};
constexpr std::array<std::string_view, 10> kPeople = {"Opa",  "Oma",    "Tante Erika", "Onkel Jörg", "Max",
                                                      "Lena", "Sophie", "Herr Müller", "Paul",       "Anna"};
constexpr std::array<std::string_view, 8> kCycles = {"Altpapier", "Restmüll",      "Gelber Sack", "Biotonne",
                                                     "Training",  "Blumen gießen", "Miete",       "Putzplan"};
constexpr std::array<std::string_view, 8> kPeriods = {"Sommerferien", "Herbstferien", "Urlaub Ostsee",
                                                      "Kur",          "Baustelle",    "Messe",
                                                      "Winterferien", "Projektphase"};
// Repeated values weigh the draw: 14 and 28 each appear twice, so they come up twice as often as 7
// or 364.
constexpr std::array<int, 12> kIntervals = {7, 14, 14, 21, 28, 28, 35, 42, 56, 91, 182, 364};

// Every line, the last one included, ends in CRLF.
void Line(std::string& out, std::string_view text) {
    out.append(text);
    out.append("\r\n");
}

std::string Day(TDateTime d) {
    return DateToText(d);
}

}  // namespace

TDateTime BenchReferenceDate() {
    return EncodeDate(2024, 3, 11);
}

std::string BenchDataText(const BenchDataOptions& options) {
    // Example: reference 11.03.2024 gives y = 2024, and entries span 01.01.2019 to 31.12.2029,
    // which is 11 * 365 + 3 leap days = 4018 days.
    const int ref = WholeDay(options.reference);
    int y, m, d;
    DecodeDate(ref, y, m, d);
    // Entries fall from five years before the reference date to five years after.
    const int spanStart = WholeDay(EncodeDate(y - 5, 1, 1));
    // The +1 makes the count inclusive, so spanStart + below(span) can reach both ends.
    const int span = WholeDay(EncodeDate(y + 5, 12, 31)) - spanStart + 1;

    std::array<std::string, 5> sections;  // T, G, Y, Z, M in the order of the file
    std::array<size_t, 5> counts{};
    for (int i = 0; i < options.entries; ++i) {
        // The seed depends on i alone, so entry i comes out the same whatever the total count, and
        // a larger file extends a smaller one.
        Numbers rnd(static_cast<std::uint64_t>(i) * 7919u + 17u);
        // Kinds rotate, so section sizes differ by at most one: 12 entries give 3, 3, 2, 2, 2.
        const int kind = i % 5;
        const std::string key = EntryKey(counts[kind]++);
        std::string value;
        const auto text = [&](std::string_view base) {
            // i / 5 + 1 numbers the entries within one kind from 1. For example, i = 7 is kind 2
            // with suffix 2.
            return std::string(base) + " " + std::to_string(i / 5 + 1);
        };
        // Drawing the colour first fixes the order of draws. Changing that order changes every
        // generated file.
        const std::string color(rnd.pick(kColors));
        switch (kind) {
            case 0: {  // 24.12.2010;Weihnachtsfeier;clYellow;
                value = Day(spanStart + rnd.below(span)) + ";" + text(rnd.pick(kAppointments)) + ";" + color +
                        ";";
                break;
            }
            case 1: {  // 17.03.1950;Geburtstag Opa;clFuchsia;
                // Birth years run from 1925 to 2020, plus 0 to 364 days.
                const int born = WholeDay(EncodeDate(1925 + rnd.below(96), 1, 1)) + rnd.below(365);
                value = Day(born) + ";Geburtstag " + text(rnd.pick(kPeople)) + ";" + color + ";";
                break;
            }
            case 2: {  // 07.01.2010;14;Altpapier;clYellow;3;
                // First dates lie in the first half of the span, so each series runs on through
                // the rest.
                const int first = spanStart + rnd.below(span / 2);
                // With a range, the interval is inclusive: min 2 and max 60 give 2 + below(59),
                // that is 2 to 60.
                const int interval =
                    options.cycleDaysMax > 0
                        ? options.cycleDaysMin + rnd.below(options.cycleDaysMax - options.cycleDaysMin + 1)
                        : rnd.pick(kIntervals);
                value = Day(first) + ";" + std::to_string(interval) + ";" + text(rnd.pick(kCycles)) + ";" +
                        color + ";" + std::to_string(rnd.below(4)) + ";";
                break;
            }
            case 3: {  // 01.07.2010;13.08.2010;Sommerferien;clGreen;2;
                const int first = spanStart + rnd.below(span);
                // A period ends 0 to 41 days after it starts.
                const int last = first + rnd.below(42);
                value = Day(first) + ";" + Day(last) + ";" + text(rnd.pick(kPeriods)) + ";" + color + ";" +
                        std::to_string(rnd.below(4)) + ";";
                break;
            }
            default: {  // Training;clLime;3;04.01.2010;06.01.2010-08.01.2010;
                value = text(rnd.pick(kCycles)) + ";" + color + ";" + std::to_string(rnd.below(4)) + ";";
                // Each item advances at most 60 days plus a 6-day range, so six items move at most
                // 396 days. The 400-day margin keeps every date inside the span.
                int day = spanStart + rnd.below(span - 400);
                const int items = 2 + rnd.below(5);
                for (int k = 0; k < items; ++k) {
                    day += 1 + rnd.below(60);
                    // One item in three becomes a range, and the next item counts on from its end.
                    if (rnd.below(3) == 0) {
                        const int last = day + 1 + rnd.below(6);
                        value += Day(day) + "-" + Day(last) + ";";
                        day = last;
                    } else {
                        value += Day(day) + ";";
                    }
                }
                break;
            }
        }
        Line(sections[kind], key + "=" + value);
    }

    std::string out;
    Line(out, "[Standard]");
    Line(out, "Bundesland=" + options.bundesland);
    Line(out, "Modus=0");
    // When y is a leap year, y + 10 is not, so 29 February becomes 28 February.
    Line(out, "CountdownDatum=" + Day(WholeDay(EncodeDate(y + 10, m, d == 29 && m == 2 ? 28 : d))));
    Line(out, "CountdownATM=2");
    for (const auto& [key, value] : options.standard)
        Line(out, key + "=" + value);
    Line(out, "");
    constexpr std::array<std::string_view, 5> kNames = {"Termine", "Geburtstage", "Zyklisch", "Zeitraum",
                                                        "Multi"};
    // The header order matches kind numbers 0 to 4, so each sections[k] lands under its own
    // header.
    for (size_t k = 0; k < kNames.size(); ++k) {
        out.append("[").append(kNames[k]).append("]\r\n");
        out += sections[k];
        Line(out, "");
    }
    Line(out, "[Notiz]");
    Line(out, "0000=Müllabfuhr: Dienstag");
    Line(out, "0001=Schlüssel beim Nachbarn");
    return out;
}

void WriteBenchDataFile(const std::string& path, const BenchDataOptions& options) {
    // Binary mode keeps the CRLF line ends untranslated, and trunc replaces any earlier content.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << BenchDataText(options);
    // Closing before the check lets a failed final flush show in the stream state.
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::string MakeTempFolder(const std::string& prefix) {
    // mkdtemp rewrites the trailing XXXXXX in place, which is why it gets the string's writable
    // buffer.
    std::string templ = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!mkdtemp(templ.data()))
        throw std::runtime_error("cannot create a temporary folder");
    return templ + "/";
}

void RemoveFolder(const std::string& folder) {
    std::error_code ec;
    // The error_code overload reports failure in ec instead of throwing, and ec is not read
    // afterwards.
    fs::remove_all(folder, ec);
}

}  // namespace zim::bench
