// zimWandblatt_Anzeigen: the start of the display program. Loading Qt's libraries takes a good
// part of a run, and decoding the background picture the longest part of the rest; so this
// start loads no Qt. For a run that makes the wallpaper it first begins the canvas of the last
// run's design in a child process (core/gfx/early_canvas.h), then loads the program itself
// and hands it the canvas.

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/gfx/early_canvas.h"
#include "display/program_module.h"

namespace {

// --help, -h, --version, --liste and --bleiben make no wallpaper; the other switches start
// with "/".
bool MakesWallpaper(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-')
            return false;
    }
    return true;
}

// The folder of this executable; empty when the system does not say.
std::string OwnFolder() {
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return {};
    const std::string exe(path, static_cast<size_t>(length));
    return exe.substr(0, exe.rfind('/'));
}

}  // namespace

int main(int argc, char** argv) {
    std::unique_ptr<zim::EarlyCanvas> early;
    if (MakesWallpaper(argc, argv))
        early = zim::StartRecordedCanvas();

    // Beside the executable in the build, in the package's library folder once installed.
    const std::string folder = OwnFolder();
    std::string error = "/proc/self/exe";
    void* module = nullptr;
    if (!folder.empty()) {
        for (const std::string& dir : {folder, folder + "/" ZIM_DISPLAY_MODULE_DIR}) {
            module = ::dlopen((dir + "/" ZIM_DISPLAY_MODULE_FILE).c_str(), RTLD_LAZY | RTLD_LOCAL);
            if (module)
                break;
            error = ::dlerror();
        }
    }
    auto entry =
        module ? reinterpret_cast<DisplayModuleEntry>(::dlsym(module, ZIM_DISPLAY_MODULE_ENTRY)) : nullptr;
    if (!entry) {
        std::fprintf(stderr, "zimWandblatt_Anzeigen: Der Programmteil %s kann nicht geladen werden: %s\n",
                     ZIM_DISPLAY_MODULE_FILE, module ? ::dlerror() : error.c_str());
        return 1;
    }
    const int code = entry(argc, argv, early.release());
    // The program has closed what it opened; the libraries' own clean-up at exit is left out.
    std::fflush(nullptr);
    std::_Exit(code);
}
