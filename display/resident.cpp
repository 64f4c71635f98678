#include "display/resident.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime_folder.h"

extern char** environ;

namespace zim {

namespace fs = std::filesystem;

namespace {

// The reported file holds one text per line: backslashes and line ends escaped.
std::string EscapeLine(const std::string& text) {
    std::string r;
    for (char c : text) {
        if (c == '\\')
            r += "\\\\";
        else if (c == '\n')
            r += "\\n";
        else
            r += c;
    }
    return r;
}

std::string UnescapeLine(const std::string& line) {
    std::string r;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) {
            ++i;
            r += line[i] == 'n' ? '\n' : line[i];
        } else {
            r += line[i];
        }
    }
    return r;
}

}  // namespace

OncePerCausePresenter::OncePerCausePresenter(MessagePresenter* target, std::string file)
    : target_(target), file_(std::move(file)) {
    if (file_.empty())
        return;
    std::ifstream in(file_, std::ios::binary);
    for (std::string line; std::getline(in, line);)
        reported_.insert(UnescapeLine(line));
}

bool OncePerCausePresenter::present(MessageKind kind, const std::string& text) {
    if (kind == MessageKind::Question || !reported_.insert(text).second)
        return false;
    if (!file_.empty())
        std::ofstream(file_, std::ios::binary | std::ios::app) << EscapeLine(text) << '\n';
    return target_ != nullptr && target_->present(kind, text);
}

void OncePerCausePresenter::forgetCauses() {
    reported_.clear();
    if (!file_.empty())
        std::remove(file_.c_str());
}

std::time_t NextLocalMidnight(std::time_t now) {
    std::tm local{};
    localtime_r(&now, &local);
    local.tm_mday += 1;
    local.tm_hour = 0;
    local.tm_min = 0;
    local.tm_sec = 0;
    // Let mktime find out whether daylight saving time applies at that midnight.
    local.tm_isdst = -1;
    return std::mktime(&local);
}

std::string ResidentLockFile(const std::string& runtimeFolder, const std::string& dataFile) {
    std::error_code ec;
    fs::path path = fs::weakly_canonical(fs::absolute(dataFile, ec), ec);
    if (ec)
        path = dataFile;
    // FNV-1a: a stable name for the path, not a secret.
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (unsigned char c : path.string()) {
        hash ^= c;
        hash *= 0x100000001b3ULL;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    std::string folder = runtimeFolder;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder + "zimWandblatt_Anzeigen-" + hex + ".lock";
}

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A watched file changes in pieces or in several steps (an editor's temporary file and rename):
// the drawing waits until the files have been quiet for this long ...
constexpr milliseconds kQuiet{1000};
// ... but no longer than this after the first change, so that a file that never comes to rest
// still shows on the wallpaper.
constexpr milliseconds kLongestWait{10000};
// A failed drawing is tried again after this long: the cause (a full disk, a folder that is
// mounted again) may go away without any watched file changing. A drawing that crashed is
// tried again sooner, then at growing intervals up to this.
constexpr milliseconds kRetry{60000};
constexpr milliseconds kFirstCrashRetry{1000};

// The descriptor a drawing child writes its report to.
constexpr int kChildReportFd = 3;

std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// The seconds the test clock adds to the system clock; 0 without a test clock.
long long ReadClockOffset() {
    const std::string file = Env(kTestClockFileVariable);
    if (file.empty())
        return 0;
    std::ifstream in(file);
    long long offset = 0;
    if (!(in >> offset))
        return 0;
    return offset;
}

// The socket of the session's display server; it goes away when the session ends, also where
// no signal reaches the program (a logout that leaves the user's processes running). Empty when
// the display has no local socket.
std::string DisplaySocket(const std::string& runtime) {
    const std::string wayland = Env("WAYLAND_DISPLAY");
    const std::string x = Env("DISPLAY");
    std::string socket;
    if (!wayland.empty()) {
        socket = wayland[0] == '/' ? wayland : runtime + wayland;
    } else if (!x.empty() && x[0] == ':') {
        socket = "/tmp/.X11-unix/X" + x.substr(1, x.find('.') - 1);
    }
    std::error_code ec;
    if (socket.empty() || !fs::exists(socket, ec))
        return {};
    return fs::absolute(socket, ec).lexically_normal().string();
}

// The switch reader's rule: prefix without regard to case, value trimmed.
bool HasSwitchValue(const std::vector<std::string>& parameters, const std::string& prefix) {
    for (const std::string& p : parameters) {
        if (p.size() <= prefix.size() ||
            !std::equal(prefix.begin(), prefix.end(), p.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            }))
            continue;
        if (p.find_first_not_of(' ', prefix.size()) != std::string::npos)
            return true;
    }
    return false;
}

// The real-time clock read exactly (time() may lag it by a tick).
std::time_t Now() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec;
}

std::string DateText(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    char text[40];
    std::snprintf(text, sizeof text, "%02d.%02d.%04d", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
    return text;
}

// Lines printed for every drawing, which scripts and the tests read.
void Say(const std::string& line) {
    std::fprintf(stdout, "zimWandblatt_Anzeigen: %s\n", line.c_str());
    std::fflush(stdout);
}

class Waiter {
public:
    Waiter(std::string program, std::vector<std::string> parameters)
        : program_(std::move(program)),
          parameters_(std::move(parameters)),
          runtime_(UserRuntimeFolder(&runtimeProblem_)) {}
    ~Waiter() {
        for (int fd : {signalFd_, timerFd_, inotifyFd_, childPipe_, lockFd_}) {
            if (fd >= 0)
                close(fd);
        }
    }
    Waiter(const Waiter&) = delete;
    Waiter& operator=(const Waiter&) = delete;

    int run() {
        if (!start())
            return 1;
        while (!stop_) {
            pollfd fds[4] = {{signalFd_, POLLIN, 0},
                             {timerFd_, POLLIN, 0},
                             {inotifyFd_, POLLIN, 0},
                             {childPipe_, POLLIN, 0}};
            const int count = childPipe_ >= 0 ? 4 : 3;
            if (poll(fds, count, pollTimeout()) < 0 && errno != EINTR) {
                std::perror("zimWandblatt_Anzeigen: poll");
                break;
            }
            if (fds[0].revents)
                readSignals();
            if (stop_)
                break;
            if (fds[1].revents)
                readTimer();
            if (fds[2].revents)
                readFileEvents();
            if (count == 4 && fds[3].revents)
                readChildReport();
            runDueDeadlines();
        }
        finish();
        return exitCode_;
    }

private:
    bool start() {
        // The lock and the reports shared with the drawings lie in a folder of the user's own.
        if (runtime_.empty()) {
            std::fprintf(
                stderr,
                "zimWandblatt_Anzeigen: --bleiben braucht einen eigenen Ordner für seine Sperre: %s\n",
                runtimeProblem_.c_str());
            return false;
        }
        // The signals arrive on a descriptor; the children get them back unblocked.
        sigset_t signals;
        sigemptyset(&signals);
        for (int s : {SIGTERM, SIGINT, SIGHUP, SIGCHLD})
            sigaddset(&signals, s);
        sigprocmask(SIG_BLOCK, &signals, nullptr);
        signalFd_ = signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC);
        // A timer on the real-time clock at the next local midnight, cancelled by the kernel
        // when the clock is set, which includes the step after a resume from suspend.
        timerFd_ = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
        inotifyFd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (signalFd_ < 0 || timerFd_ < 0 || inotifyFd_ < 0) {
            std::perror("zimWandblatt_Anzeigen: signalfd, timerfd, inotify");
            return false;
        }
        reportedFile_ = runtime_ + "zimWandblatt_Bleiben-" + std::to_string(getpid()) + ".gemeldet";
        // A Wayland display names its socket in $XDG_RUNTIME_DIR, whoever owns that folder.
        displaySocket_ = DisplaySocket(WithSlash(Env("XDG_RUNTIME_DIR")));
        clockFile_ = Env(kTestClockFileVariable);
        if (!clockFile_.empty())
            clockFile_ = fs::absolute(clockFile_).lexically_normal().string();
        draw("Start");
        return true;
    }

    void finish() {
        if (child_ > 0) {
            kill(child_, SIGTERM);
            waitpid(child_, nullptr, 0);
            child_ = -1;
        }
        std::remove(reportedFile_.c_str());
        if (lockFd_ >= 0) {
            // Removed while still held, so that no other waiter locks a file about to go.
            std::remove(lockPath_.c_str());
            close(lockFd_);
            lockFd_ = -1;
        }
    }

    int pollTimeout() const {
        std::optional<Clock::time_point> next;
        for (const auto& deadline : {quietUntil_, retryAt_}) {
            if (deadline && (!next || *deadline < *next))
                next = deadline;
        }
        if (!next)
            return -1;
        const auto left = std::chrono::duration_cast<milliseconds>(*next - Clock::now()).count();
        return static_cast<int>(std::clamp<long long>(left + 1, 0, INT_MAX));
    }

    void runDueDeadlines() {
        const auto now = Clock::now();
        if (quietUntil_ && *quietUntil_ <= now) {
            quietUntil_.reset();
            request("Datei geändert");
        }
        if (retryAt_ && *retryAt_ <= now) {
            retryAt_.reset();
            request("neuer Versuch");
        }
    }

    // A drawing now, or when the running one has ended.
    void request(const char* reason) {
        if (child_ > 0) {
            pending_ = reason;
            return;
        }
        draw(reason);
    }

    void readSignals() {
        signalfd_siginfo info{};
        while (read(signalFd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
            if (info.ssi_signo == SIGCHLD)
                reapChild();
            else
                stop_ = true;
        }
    }

    void readTimer() {
        std::uint64_t expirations = 0;
        const ssize_t n = read(timerFd_, &expirations, sizeof expirations);
        if (n < 0 && errno == EAGAIN)
            return;
        const bool clockSet = n < 0 && errno == ECANCELED;
        // Until the next drawing arms it again, a cancelled timer stays quiet.
        disarmTimer();
        request(clockSet ? "Uhr gestellt" : "Mitternacht");
    }

    void disarmTimer() {
        const itimerspec none{};
        timerfd_settime(timerFd_, 0, &none, nullptr);
    }

    void armMidnightTimer() {
        const std::time_t now = Now() + static_cast<std::time_t>(clockOffset_);
        // A moment after midnight: time(), which the drawing may read, runs on a coarse clock
        // that can lag the timer's by a few milliseconds.
        const std::time_t wake = NextLocalMidnight(now) - static_cast<std::time_t>(clockOffset_);
        itimerspec spec{};
        spec.it_value.tv_sec = wake;
        spec.it_value.tv_nsec = 100'000'000;
        timerfd_settime(timerFd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr);
    }

    // The test clock's date stands in for the system date when no /Systemdatum= is given.
    std::vector<std::string> childArguments() const {
        std::vector<std::string> args = {program_};
        args.insert(args.end(), parameters_.begin(), parameters_.end());
        if (clockOffset_ != 0 && !HasSwitchValue(parameters_, "/Systemdatum="))
            args.push_back("/Systemdatum=" + DateText(Now() + static_cast<std::time_t>(clockOffset_)));
        return args;
    }

    std::vector<std::string> childEnvironment() const {
        std::vector<std::string> env;
        const std::string pipe = std::string(kWaiterPipeVariable) + "=";
        const std::string reported = std::string(kReportedFileVariable) + "=";
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string v = *e;
            if (!v.starts_with(pipe) && !v.starts_with(reported))
                env.push_back(v);
        }
        env.push_back(pipe + std::to_string(kChildReportFd));
        env.push_back(reported + reportedFile_);
        return env;
    }

    void draw(const char* reason) {
        quietUntil_.reset();
        retryAt_.reset();
        firstChange_.reset();
        pending_ = nullptr;
        reason_ = reason;
        report_.clear();
        clockOffset_ = ReadClockOffset();

        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) {
            drawingEnded(false, 0);
            return;
        }
        // The write end is moved above the report's number, so that placing it there always
        // clears its close-on-exec flag.
        const int writeEnd = fcntl(ends[1], F_DUPFD_CLOEXEC, kChildReportFd + 1);
        close(ends[1]);
        childPipe_ = ends[0];
        fcntl(childPipe_, F_SETFL, O_NONBLOCK);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, writeEnd, kChildReportFd);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none, defaults;
        sigemptyset(&none);
        sigemptyset(&defaults);
        for (int s : {SIGTERM, SIGINT, SIGHUP, SIGCHLD, SIGPIPE})
            sigaddset(&defaults, s);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

        const std::vector<std::string> args = childArguments();
        const std::vector<std::string> env = childEnvironment();
        std::vector<char*> argv, envp;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (const std::string& e : env)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        pid_t pid = -1;
        const int error =
            posix_spawn(&pid, program_.c_str(), &actions, &attributes, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        close(writeEnd);
        if (error != 0) {
            std::fprintf(stderr, "zimWandblatt_Anzeigen: %s kann nicht gestartet werden: %s\n",
                         program_.c_str(), std::strerror(error));
            close(childPipe_);
            childPipe_ = -1;
            drawingEnded(false, 0);
            return;
        }
        child_ = pid;
    }

    void readChildReport() {
        char buffer[4096];
        for (;;) {
            const ssize_t n = read(childPipe_, buffer, sizeof buffer);
            if (n > 0) {
                report_.append(buffer, static_cast<size_t>(n));
                continue;
            }
            if (n == 0) {
                close(childPipe_);
                childPipe_ = -1;
            }
            break;
        }
    }

    void reapChild() {
        if (child_ <= 0)
            return;
        int status = 0;
        if (waitpid(child_, &status, WNOHANG) != child_)
            return;
        child_ = -1;
        // What the child wrote before it ended is all in the pipe now.
        if (childPipe_ >= 0) {
            readChildReport();
            if (childPipe_ >= 0) {
                close(childPipe_);
                childPipe_ = -1;
            }
        }
        if (WIFSIGNALED(status)) {
            drawingEnded(false, WTERMSIG(status));
            return;
        }
        drawingEnded(WIFEXITED(status) && WEXITSTATUS(status) == 0, 0);
    }

    void drawingEnded(bool drawn, int crashSignal) {
        std::string date, dataFile;
        std::vector<std::string> files;
        size_t start = 0;
        while (start < report_.size()) {
            size_t end = report_.find('\n', start);
            if (end == std::string::npos)
                end = report_.size();
            const std::string line = report_.substr(start, end - start);
            start = end + 1;
            if (line.size() < 2 || line[1] != ' ')
                continue;
            if (line[0] == 'D')
                date = line.substr(2);
            else if (line[0] == 'I')
                dataFile = line.substr(2);
            else if (line[0] == 'W')
                files.push_back(line.substr(2));
        }

        // Watches and the lock first: whoever reads the line may change a file at once.
        const bool keepsRunning = lockFd_ >= 0 || dataFile.empty() || lock(dataFile);
        // A drawing that died before it said what it read keeps the files watched before.
        if (keepsRunning && (!files.empty() || !dataFile.empty())) {
            if (!dataFile.empty())
                files.insert(files.begin(), dataFile);
            watchFiles(files);
        }
        armMidnightTimer();
        if (drawn) {
            crashes_ = 0;
            crashReported_ = false;
            OncePerCausePresenter(nullptr, reportedFile_).forgetCauses();
            Say("Kalender für " + date + " gezeichnet (" + reason_ + ")");
        } else {
            Say(std::string("nicht gezeichnet (") + reason_ + ")");
            auto wait = kRetry;
            if (crashSignal != 0) {
                if (!crashReported_) {
                    std::fprintf(stderr,
                                 "zimWandblatt_Anzeigen: Das Zeichnen des Hintergrundbildes ist abgestürzt "
                                 "(Signal %d, %s). Es wird erneut versucht.\n",
                                 crashSignal, strsignal(crashSignal));
                    crashReported_ = true;
                }
                wait = std::min<milliseconds>(kRetry, kFirstCrashRetry * (1 << std::min(crashes_, 6)));
                ++crashes_;
            }
            retryAt_ = Clock::now() + wait;
        }
        if (!keepsRunning) {
            // Another waiter keeps this data file's wallpaper: this start has drawn once.
            exitCode_ = drawn ? 0 : 1;
            stop_ = true;
            return;
        }
        if (pending_)
            draw(pending_);
    }

    bool lock(const std::string& dataFile) {
        lockPath_ = ResidentLockFile(runtime_, dataFile);
        for (int attempt = 0; attempt < 5; ++attempt) {
            const int fd = open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (fd < 0)
                return true;  // no lock to be had: stay, as the only waiter that can be
            if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
                close(fd);
                return false;
            }
            // The holder before may have removed the file between our open and our lock.
            struct stat held {
            }, named{};
            if (fstat(fd, &held) == 0 && stat(lockPath_.c_str(), &named) == 0 &&
                held.st_ino == named.st_ino && held.st_dev == named.st_dev) {
                lockFd_ = fd;
                const std::string pid = std::to_string(getpid()) + "\n";
                [[maybe_unused]] const ssize_t n = write(fd, pid.data(), pid.size());
                return true;
            }
            close(fd);
        }
        return true;
    }

    // Watches the folder of each file (an atomic save replaces the file, so the file itself
    // cannot be watched), or the nearest folder above it that exists, so that a folder made
    // anew is noticed too. A folder watched before keeps its watch (and the events queued on
    // it) while the watch list is renewed, so that a save during a drawing is not lost.
    void watchFiles(std::vector<std::string> files) {
        if (!clockFile_.empty())
            files.push_back(clockFile_);
        if (!displaySocket_.empty())
            files.push_back(displaySocket_);
        std::map<int, std::string> folders;
        files_.clear();
        for (const std::string& file : files) {
            std::error_code ec;
            const fs::path absolute = fs::absolute(file, ec).lexically_normal();
            files_.push_back(absolute.string());
            fs::path folder = absolute.parent_path();
            while (!folder.empty() && !fs::is_directory(folder, ec) && folder != folder.root_path())
                folder = folder.parent_path();
            const int wd = inotify_add_watch(inotifyFd_, folder.c_str(),
                                             IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE |
                                                 IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
            if (wd >= 0)
                folders[wd] = folder.string();
        }
        for (const auto& [wd, folder] : folders_) {
            if (!folders.contains(wd))
                inotify_rm_watch(inotifyFd_, wd);
        }
        folders_ = std::move(folders);
    }

    // A path is affected when it is one of the files or a folder on the way to one of them.
    bool affects(const std::string& path) const {
        for (const std::string& file : files_) {
            if (file == path || (file.size() > path.size() && file.compare(0, path.size(), path) == 0 &&
                                 file[path.size()] == '/'))
                return true;
        }
        return false;
    }

    void readFileEvents() {
        alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
        bool changed = false;
        bool clockChanged = false;
        bool rewatch = false;
        for (;;) {
            const ssize_t n = read(inotifyFd_, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                const auto folder = folders_.find(event->wd);
                if (folder == folders_.end())
                    continue;
                if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                    rewatch = true;
                    continue;
                }
                if (event->len == 0)
                    continue;
                const std::string path = folder->second + "/" + event->name;
                if (!affects(path))
                    continue;
                if (path == displaySocket_) {
                    if (event->mask & (IN_DELETE | IN_MOVED_FROM))
                        stop_ = true;
                    continue;
                }
                if (path == clockFile_)
                    clockChanged = (event->mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) != 0 || clockChanged;
                else
                    changed = true;
            }
        }
        if (stop_)
            return;
        if (clockChanged) {
            request("Uhr gestellt");
            return;
        }
        if (changed) {
            const auto now = Clock::now();
            if (!firstChange_)
                firstChange_ = now;
            if (now - *firstChange_ >= kLongestWait) {
                quietUntil_.reset();
                request("Datei geändert");
            } else {
                quietUntil_ = now + kQuiet;
            }
        } else if (rewatch) {
            std::vector<std::string> files(files_.begin(), files_.end());
            std::erase(files, clockFile_);
            std::erase(files, displaySocket_);
            watchFiles(files);
        }
    }

    const std::string program_;
    const std::vector<std::string> parameters_;
    std::string runtimeProblem_;
    const std::string runtime_;
    std::string reportedFile_, displaySocket_, clockFile_, lockPath_;
    long long clockOffset_ = 0;
    int signalFd_ = -1, timerFd_ = -1, inotifyFd_ = -1, childPipe_ = -1, lockFd_ = -1;
    pid_t child_ = -1;
    std::string report_;
    const char* reason_ = "";
    const char* pending_ = nullptr;
    std::optional<Clock::time_point> quietUntil_, retryAt_, firstChange_;
    int crashes_ = 0;
    bool crashReported_ = false;
    bool stop_ = false;
    int exitCode_ = 0;
    std::map<int, std::string> folders_;
    std::vector<std::string> files_;
};

}  // namespace

int RunWaiter(const std::string& program, const std::vector<std::string>& parameters) {
    Waiter waiter(program, parameters);
    return waiter.run();
}

}  // namespace zim
