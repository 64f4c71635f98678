#include "platform/runtime_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "platform/atomic_file.h"

namespace zim {

namespace {

std::string WithSlash(std::string path) {
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

// $TMPDIR, else /tmp, as Qt's temporary path has it.
std::string TemporaryFolder() {
    const char* tmp = std::getenv("TMPDIR");
    return WithSlash(tmp && *tmp ? tmp : "/tmp");
}

std::string SystemReason() {
    return WriteFailureReason(std::error_code(errno, std::generic_category()));
}

// Why the folder is no folder of the user's that only the user may write to; empty when it is.
std::string NotPrivate(const std::string& folder, const struct stat& st) {
    if (!S_ISDIR(st.st_mode))
        return folder + " ist kein Ordner";
    if (st.st_uid != ::geteuid())
        return "der Ordner " + folder + " gehört einem anderen Benutzer";
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return "in den Ordner " + folder + " dürfen auch andere schreiben";
    return {};
}

}  // namespace

std::string UserRuntimeFolder(std::string* problem) {
    struct stat st {};
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        if (::stat(runtime, &st) == 0 && NotPrivate(runtime, st).empty())
            return WithSlash(runtime);
    }
    const std::string folder = TemporaryFolder() + "zimWandblatt-" + std::to_string(::geteuid());
    std::string why;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        why = "der Ordner " + folder + " kann nicht angelegt werden (" + SystemReason() + ")";
    // lstat: a link there could be anybody's and point anywhere.
    else if (::lstat(folder.c_str(), &st) != 0)
        why = "der Ordner " + folder + " ist nicht zugänglich (" + SystemReason() + ")";
    else
        why = NotPrivate(folder, st);
    if (why.empty())
        return WithSlash(folder);
    if (problem)
        *problem = why;
    return {};
}

}  // namespace zim
