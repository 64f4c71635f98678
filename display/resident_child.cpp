#include "display/resident_child.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/command_line.h"
#include "core/data_folder.h"
#include "core/date_time.h"
#include "core/gfx/producer.h"
#include "display/display_run.h"
#include "display/resident.h"
#include "platform/messages.h"

namespace zim {

namespace {

std::string OwnExecutable() {
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

// The files whose change shows on the wallpaper: the entries file of /Termin= and the design
// file of today's picture (the data file goes first, on a line of its own). Looked up after
// every drawing: a save may name another picture folder, and the day decides the picture.
std::vector<std::string> WatchedFiles() {
    std::vector<std::string> files;
    RunReportingErrors([&files] {
        const std::string termin = SwitchValue(kSwitchTermin);
        if (!termin.empty())
            files.push_back(termin);
        TzimWandblattIni producer(DataFilePath());
        const int index = producer.PictureIndexForDate(CurrentDate());
        if (index >= 0)
            files.push_back(producer.DesignFileOfPicture(producer.PictureList[static_cast<size_t>(index)]));
    });
    return files;
}

void WriteAll(int fd, const std::string& text) {
    for (size_t at = 0; at < text.size();) {
        const ssize_t n = ::write(fd, text.data() + at, text.size() - at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        at += static_cast<size_t>(n);
    }
}

}  // namespace

std::optional<int> ExecWaiterIfResident(int argc, char** argv) {
    bool resident = false;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], kSwitchBleiben) == 0)
            resident = true;
        else
            args.emplace_back(argv[i]);
    }
    if (!resident)
        return std::nullopt;
    const std::string self = OwnExecutable();
    const std::string folder = self.substr(0, self.rfind('/') + 1);
    // Beside this program in a build, in the package's folder of helper programs once installed.
    for (const std::string& waiter :
         {folder + kWaiterProgram, folder + ZIM_WAITER_FROM_BIN + "/" + kWaiterProgram}) {
        if (self.empty() || ::access(waiter.c_str(), X_OK) != 0)
            continue;
        std::vector<char*> v = {const_cast<char*>(waiter.c_str()), const_cast<char*>(self.c_str())};
        for (std::string& a : args)
            v.push_back(a.data());
        v.push_back(nullptr);
        std::fflush(nullptr);
        ::execv(waiter.c_str(), v.data());
    }
    std::fprintf(stderr, "zimWandblatt_Anzeigen: %s kann nicht gestartet werden: %s\n", kWaiterProgram,
                 std::strerror(errno));
    return 1;
}

bool StartedByWaiter() {
    const char* fd = std::getenv(kWaiterPipeVariable);
    return fd != nullptr && *fd != '\0';
}

int RunDisplayForWaiter() {
    const int fd = std::atoi(std::getenv(kWaiterPipeVariable));
    // The desktop tools this drawing starts do not hold the waiter's pipe open.
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    const char* reportedFile = std::getenv(kReportedFileVariable);
    MessagePresenter* shown = CurrentMessagePresenter();
    OncePerCausePresenter once(shown, reportedFile ? reportedFile : "");
    SetMessagePresenter(&once);
    const DisplayRunResult result = RunDisplay();

    std::string report;
    std::string dataFile;
    RunReportingErrors([&dataFile] { dataFile = DataFilePath(); });
    if (!dataFile.empty())
        report += "I " + dataFile + "\n";
    report += "D " + DateToText(CurrentDate()) + "\n";
    for (const std::string& file : WatchedFiles())
        report += "W " + file + "\n";
    SetMessagePresenter(shown);
    WriteAll(fd, report);
    ::close(fd);
    return result.exitCode;
}

}  // namespace zim
