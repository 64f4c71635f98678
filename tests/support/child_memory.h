#pragma once
// Peak memory of a piece of work, measured in a child process from the moment the work starts,
// so neither the other tests nor the fixtures' own work count.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <exception>
#include <fstream>
#include <functional>
#include <string>

namespace zim::test {

inline constexpr long kMiB = 1024;  // ru_maxrss counts KiB

struct ChildRun {
    bool reported = false;
    long growthKib = 0;   // peak resident size above the size at the start
    std::string outcome;  // what `work` returned, or the failure it threw
};

inline long ResidentKib() {
    long pages = 0;
    long resident = 0;
    std::ifstream statm("/proc/self/statm");
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Runs `work` in a child process and measures the peak of its resident size from the start of
// the work on. The high-water mark the child inherits is reset first (clear_refs, value 5).
inline ChildRun RunInChild(const std::function<std::string()>& work) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeEnds[0]);
        std::string outcome;
        long start = 0;
        {
            std::ofstream reset("/proc/self/clear_refs");
            reset << "5";
            reset.flush();
            if (!reset)
                outcome = "the peak resident size cannot be reset";
        }
        start = ResidentKib();
        if (outcome.empty()) {
            try {
                outcome = work();
            } catch (const std::exception& e) {
                outcome = std::string("failure: ") + e.what();
            }
        }
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const std::string report = std::to_string(usage.ru_maxrss - start) + "\n" + outcome;
        const ssize_t written = write(pipeEnds[1], report.data(), report.size());
        _exit(written == static_cast<ssize_t>(report.size()) ? 0 : 1);
    }
    close(pipeEnds[1]);
    std::string report;
    char buffer[4096];
    ssize_t got;
    while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        report.append(buffer, static_cast<std::size_t>(got));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ChildRun run;
    const std::size_t newline = report.find('\n');
    if (pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 && newline != std::string::npos) {
        run.reported = true;
        run.growthKib = std::stol(report.substr(0, newline));
        run.outcome = report.substr(newline + 1);
    }
    return run;
}

}  // namespace zim::test
