#include "platform/folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "platform/atomic_file.h"

namespace zim {

namespace {

std::string StandardFolder(QStandardPaths::StandardLocation location) {
    const QString path = QStandardPaths::writableLocation(location);
    if (path.isEmpty())
        return {};
    return WithTrailingSlash(path.toStdString());
}

std::string EnvFolder(const char* name, const char* fallbackBelowHome) {
    if (const char* v = std::getenv(name); v && *v)
        return WithTrailingSlash(v);
    const char* home = std::getenv("HOME");
    if (!home || !*home || !fallbackBelowHome)
        return {};
    return WithTrailingSlash(std::string(home) + "/" + fallbackBelowHome);
}

std::filesystem::path ExecutablePath() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : p;
}

}  // namespace

std::string WithTrailingSlash(std::string path) {
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

std::string UserDocumentsFolder() {
    return StandardFolder(QStandardPaths::DocumentsLocation);
}

std::string UserPicturesFolder() {
    return StandardFolder(QStandardPaths::PicturesLocation);
}

std::string UserConfigFolder() {
    return EnvFolder("XDG_CONFIG_HOME", ".config");
}

namespace {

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
            return WithTrailingSlash(runtime);
    }
    const std::string folder =
        WithTrailingSlash(QDir::tempPath().toStdString()) + "zimWandblatt-" + std::to_string(::geteuid());
    std::string why;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        why = "der Ordner " + folder + " kann nicht angelegt werden (" + SystemReason() + ")";
    // lstat: a link there could be anybody's and point anywhere.
    else if (::lstat(folder.c_str(), &st) != 0)
        why = "der Ordner " + folder + " ist nicht zugänglich (" + SystemReason() + ")";
    else
        why = NotPrivate(folder, st);
    if (why.empty())
        return WithTrailingSlash(folder);
    if (problem)
        *problem = why;
    return {};
}

std::string ExecutableFolder() {
    const auto p = ExecutablePath();
    return p.empty() ? std::string() : WithTrailingSlash(p.parent_path().string());
}

std::string ExecutableName() {
    return ExecutablePath().filename().string();
}

}  // namespace zim
