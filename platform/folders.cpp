/*
 * Finds the user's folders in three ways: Qt's standard locations for documents and pictures, an
 * XDG variable with a fallback below HOME for the configuration folder, and the /proc/self/exe
 * link for the running program.
 */
#include "platform/folders.h"

#include <QCoreApplication>
#include <QStandardPaths>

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

// A non-empty variable wins. Otherwise HOME plus the fallback is used; with HOME=/home/u and
// XDG_CONFIG_HOME unset, the result is /home/u/.config/. The result is empty when HOME is unset or
// empty.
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
    // On error the path is empty, so ExecutableFolder and ExecutableName both return empty
    // strings.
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

std::string ExecutableFolder() {
    const auto p = ExecutablePath();
    return p.empty() ? std::string() : WithTrailingSlash(p.parent_path().string());
}

std::string ExecutableName() {
    return ExecutablePath().filename().string();
}

}  // namespace zim
