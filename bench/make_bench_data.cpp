// Writes a benchmark data file: zim_bench_datafile FILE ENTRIES [--cycle-days=MIN-MAX] [KEY=VALUE ...]
// The extra pairs go into section "Standard" (Breite, Hoehe, GrafikD, AusgabeAls, ...);
// --cycle-days gives the cyclic entries intervals from MIN to MAX days.

#include <exception>
#include <iostream>
#include <string>

#include "bench_data.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: zim_bench_datafile FILE ENTRIES [--cycle-days=MIN-MAX] [KEY=VALUE ...]\n";
        return 2;
    }
    try {
        zim::bench::BenchDataOptions options;
        options.entries = std::stoi(argv[2]);
        options.reference = zim::bench::BenchReferenceDate();
        for (int i = 3; i < argc; ++i) {
            const std::string pair = argv[i];
            if (pair.starts_with("--cycle-days=")) {
                const std::string range = pair.substr(13);
                const auto dash = range.find('-');
                options.cycleDaysMin = std::stoi(range.substr(0, dash));
                options.cycleDaysMax =
                    dash == std::string::npos ? options.cycleDaysMin : std::stoi(range.substr(dash + 1));
                continue;
            }
            const auto eq = pair.find('=');
            if (eq == std::string::npos) {
                std::cerr << "not KEY=VALUE: " << pair << '\n';
                return 2;
            }
            options.standard.emplace_back(pair.substr(0, eq), pair.substr(eq + 1));
        }
        zim::bench::WriteBenchDataFile(argv[1], options);
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    return 0;
}
