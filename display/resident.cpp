#include "display/resident.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QLockFile>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/command_line.h"
#include "core/data_folder.h"
#include "core/date_time.h"
#include "core/gfx/producer.h"
#include "display/display_run.h"
#include "platform/folders.h"

namespace zim {

namespace fs = std::filesystem;

namespace {

// Written by the signal handler, which can reach no object.
volatile std::sig_atomic_t gSignalPipeWriteEnd = -1;

}  // namespace

bool OncePerCausePresenter::present(MessageKind kind, const std::string& text) {
    if (kind == MessageKind::Question || !reported_.insert(text).second)
        return false;
    return target_ != nullptr && target_->present(kind, text);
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
    const QByteArray hash =
        QCryptographicHash::hash(QByteArray::fromStdString(path.string()), QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    std::string folder = runtimeFolder;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder + "zimWandblatt_Anzeigen-" + hash.toStdString() + ".lock";
}

namespace {

// A watched file changes in pieces or in several steps (an editor's temporary file and rename):
// the drawing waits until the files have been quiet for this long ...
constexpr int kQuietMs = 1000;
// ... but no longer than this after the first change, so that a file that never comes to rest
// still shows on the wallpaper.
constexpr int kLongestWaitMs = 10000;
// A failed drawing is tried again after this long: the cause (a full disk, a folder that is
// mounted again) may go away without any watched file changing.
constexpr int kRetryMs = 60000;

// The seconds the test clock adds to the system clock; 0 without a test clock.
long long ReadClockOffset() {
    const char* file = std::getenv(kTestClockFileVariable);
    if (file == nullptr || *file == '\0')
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
std::string DisplaySocket() {
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    std::string socket;
    if (wayland != nullptr && *wayland != '\0') {
        socket = wayland[0] == '/' ? std::string(wayland) : UserRuntimeFolder() + wayland;
    } else if (const char* x = std::getenv("DISPLAY"); x != nullptr && x[0] == ':') {
        std::string number = x + 1;
        number = number.substr(0, number.find('.'));
        socket = "/tmp/.X11-unix/X" + number;
    }
    std::error_code ec;
    if (socket.empty() || !fs::exists(socket, ec))
        return {};
    return fs::absolute(socket, ec).lexically_normal().string();
}

class Resident {
public:
    Resident(OncePerCausePresenter* presenter, std::vector<std::string> parameters)
        : presenter_(presenter), parameters_(std::move(parameters)) {}
    ~Resident() {
        for (int signal : {SIGTERM, SIGINT, SIGHUP})
            std::signal(signal, SIG_DFL);
        for (int fd : {signalPipe_[0], signalPipe_[1], timerFd_, inotifyFd_}) {
            if (fd >= 0)
                close(fd);
        }
    }
    Resident(const Resident&) = delete;
    Resident& operator=(const Resident&) = delete;

    bool start() {
        if (!watchSignals() || !makeMidnightTimer())
            return false;
        inotifyFd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (inotifyFd_ < 0) {
            std::perror("zimWandblatt_Anzeigen: inotify");
            return false;
        }
        inotifyNotifier_ = std::make_unique<QSocketNotifier>(inotifyFd_, QSocketNotifier::Read);
        QObject::connect(inotifyNotifier_.get(), &QSocketNotifier::activated, [this] { readFileEvents(); });

        quiet_.setSingleShot(true);
        QObject::connect(&quiet_, &QTimer::timeout, [this] { draw("Datei geändert"); });
        retry_.setSingleShot(true);
        QObject::connect(&retry_, &QTimer::timeout, [this] { draw("neuer Versuch"); });

        clockOffset_ = ReadClockOffset();
        displaySocket_ = DisplaySocket();
        applyClock();
        watchFiles();
        draw("Start");
        return true;
    }

private:
    // SIGTERM at the end of the session, SIGHUP when its terminal goes, SIGINT from a user:
    // all end the loop, so that the lock is released on the way out. The handler only writes to
    // a pipe the event loop reads. The signals are not blocked (as signalfd would need): the
    // desktop tools started from here inherit the signal mask, and a swaybg with SIGTERM blocked
    // could never be ended.
    bool watchSignals() {
        if (pipe2(signalPipe_, O_NONBLOCK | O_CLOEXEC) != 0) {
            std::perror("zimWandblatt_Anzeigen: pipe");
            return false;
        }
        gSignalPipeWriteEnd = signalPipe_[1];
        struct sigaction action {};
        action.sa_handler = [](int) {
            const int saved = errno;
            const char byte = 1;
            [[maybe_unused]] const ssize_t n = write(gSignalPipeWriteEnd, &byte, 1);
            errno = saved;
        };
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (int signal : {SIGTERM, SIGINT, SIGHUP})
            sigaction(signal, &action, nullptr);
        signalNotifier_ = std::make_unique<QSocketNotifier>(signalPipe_[0], QSocketNotifier::Read);
        QObject::connect(signalNotifier_.get(), &QSocketNotifier::activated, [this] {
            char bytes[16];
            while (read(signalPipe_[0], bytes, sizeof bytes) > 0) {
            }
            QCoreApplication::quit();
        });
        return true;
    }

    // A timer on the real-time clock at the next local midnight. Cancelled by the kernel when
    // the clock is set, which includes the step after a resume from suspend.
    bool makeMidnightTimer() {
        timerFd_ = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
        if (timerFd_ < 0) {
            std::perror("zimWandblatt_Anzeigen: timerfd");
            return false;
        }
        timerNotifier_ = std::make_unique<QSocketNotifier>(timerFd_, QSocketNotifier::Read);
        QObject::connect(timerNotifier_.get(), &QSocketNotifier::activated, [this] {
            std::uint64_t expirations = 0;
            const ssize_t n = read(timerFd_, &expirations, sizeof expirations);
            if (n < 0 && errno == EAGAIN)
                return;
            const bool clockSet = n < 0 && errno == ECANCELED;
            draw(clockSet ? "Uhr gestellt" : "Mitternacht");
        });
        return true;
    }

    void armMidnightTimer() {
        const std::time_t now = std::time(nullptr) + static_cast<std::time_t>(clockOffset_);
        // A second after midnight, so that the new day has surely begun.
        const std::time_t wake = NextLocalMidnight(now) + 1 - static_cast<std::time_t>(clockOffset_);
        itimerspec spec{};
        spec.it_value.tv_sec = wake;
        timerfd_settime(timerFd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr);
    }

    // The test clock's date stands in for the system date when no /Systemdatum= is given.
    void applyClock() {
        SetCommandLine(parameters_);
        if (clockOffset_ == 0 || !SwitchValue(kSwitchSystemdatum).empty())
            return;
        const std::time_t now = std::time(nullptr) + static_cast<std::time_t>(clockOffset_);
        std::tm local{};
        localtime_r(&now, &local);
        TDateTime today = 0;
        if (!TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, today))
            return;
        std::vector<std::string> parameters = parameters_;
        parameters.push_back(std::string(kSwitchSystemdatum) + DateToText(today));
        SetCommandLine(parameters);
    }

    void draw(const char* reason) {
        quiet_.stop();
        retry_.stop();
        firstChange_.reset();
        applyClock();
        const DisplayRunResult result = RunDisplay();
        armMidnightTimer();
        watchFiles();
        if (result.exitCode == 0) {
            presenter_->forgetCauses();
            std::cout << "zimWandblatt_Anzeigen: Kalender für " << DateToText(CurrentDate())
                      << " gezeichnet (" << reason << ")" << std::endl;
        } else {
            std::cout << "zimWandblatt_Anzeigen: nicht gezeichnet (" << reason << ")" << std::endl;
            retry_.start(kRetryMs);
        }
        // The pictures and the bitmap are gone; give their pages back to the system while the
        // program waits.
        malloc_trim(0);
    }

    // The files whose change shows on the wallpaper. Looked up anew after every drawing: a save
    // may name another picture folder, and the day decides the picture.
    std::vector<std::string> watchedFiles() const {
        std::vector<std::string> files;
        const WorkOutcome outcome = RunReportingErrors([&files] {
            const std::string dataFile = DataFilePath();
            files.push_back(dataFile);
            const std::string termin = SwitchValue(kSwitchTermin);
            if (!termin.empty())
                files.push_back(termin);
            TzimWandblattIni producer(dataFile);
            const int index = producer.PictureIndexForDate(CurrentDate());
            if (index >= 0)
                files.push_back(
                    producer.DesignFileOfPicture(producer.PictureList[static_cast<size_t>(index)]));
        });
        (void)outcome;
        if (const char* clock = std::getenv(kTestClockFileVariable); clock != nullptr && *clock != '\0')
            files.emplace_back(clock);
        if (!displaySocket_.empty())
            files.push_back(displaySocket_);
        return files;
    }

    // Watches the folder of each file (an atomic save replaces the file, so the file itself
    // cannot be watched), or the nearest folder above it that exists, so that a folder made
    // anew is noticed too.
    //
    // A folder watched before keeps its watch (and the events queued on it) while the
    // drawing runs, so that a save during a drawing is not lost.
    void watchFiles() {
        std::map<int, std::string> folders;
        files_.clear();
        for (const std::string& file : watchedFiles()) {
            std::error_code ec;
            const fs::path absolute = fs::absolute(file, ec).lexically_normal();
            files_.insert(absolute.string());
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
                    if (event->mask & (IN_DELETE | IN_MOVED_FROM)) {
                        QCoreApplication::quit();
                        return;
                    }
                    continue;
                }
                const char* clock = std::getenv(kTestClockFileVariable);
                if (clock != nullptr && path == fs::absolute(clock).lexically_normal().string())
                    clockChanged = (event->mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) != 0 || clockChanged;
                else
                    changed = true;
            }
        }
        if (clockChanged) {
            clockOffset_ = ReadClockOffset();
            draw("Uhr gestellt");
            return;
        }
        if (changed) {
            if (!firstChange_)
                firstChange_ = std::chrono::steady_clock::now();
            const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - *firstChange_)
                                    .count();
            if (waited >= kLongestWaitMs)
                draw("Datei geändert");
            else
                quiet_.start(kQuietMs);
        } else if (rewatch) {
            watchFiles();
        }
    }

    OncePerCausePresenter* presenter_;
    const std::vector<std::string> parameters_;
    long long clockOffset_ = 0;
    std::string displaySocket_;
    int signalPipe_[2] = {-1, -1};
    int timerFd_ = -1;
    int inotifyFd_ = -1;
    std::unique_ptr<QSocketNotifier> signalNotifier_, timerNotifier_, inotifyNotifier_;
    QTimer quiet_, retry_;
    std::optional<std::chrono::steady_clock::time_point> firstChange_;
    std::map<int, std::string> folders_;
    std::set<std::string> files_;
};

}  // namespace

int RunResident() {
    MessagePresenter* shown = CurrentMessagePresenter();
    OncePerCausePresenter presenter(shown);
    SetMessagePresenter(&presenter);
    struct Restore {
        MessagePresenter* presenter;
        ~Restore() { SetMessagePresenter(presenter); }
    } restore{shown};

    std::string dataFile;
    RunReportingErrors([&dataFile] { dataFile = DataFilePath(); });
    QLockFile lock(QString::fromStdString(ResidentLockFile(UserRuntimeFolder(), dataFile)));
    // The lock is held for a whole session: it counts as stale only when its process is gone,
    // never by its age.
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0))
        return RunDisplay().exitCode;

    Resident resident(&presenter, CommandLineParameters());
    if (!resident.start())
        return 1;
    QCoreApplication::exec();
    return 0;
}

}  // namespace zim
