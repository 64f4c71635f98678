#include "core/data_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <utility>

#include "core/case_fold.h"
#include "core/command_line.h"
#include "platform/atomic_file.h"
#include "platform/folders.h"
#include "platform/messages.h"

namespace zim {

namespace fs = std::filesystem;

namespace {

std::string& ProgramFolderOverride() {
    static std::string folder;
    return folder;
}

// The program-settings file lives for the rest of the run once it is opened.
class ProgramSettings {
public:
    ~ProgramSettings() { close(); }

    std::string path() const {
        if (file_)
            return file_->fileName();
        return overridePath_.empty() ? DefaultPath() : overridePath_;
    }

    IniFile& open() {
        if (!file_) {
            const std::string p = path();
            // The configuration folder may not exist yet for a new user; the first save needs it.
            const fs::path folder = fs::path(p).parent_path();
            if (!folder.empty())
                ForceFolder(folder.string());
            file_ = std::make_unique<IniFile>(p);
        }
        return *file_;
    }

    void setPath(std::string p) {
        close();
        overridePath_ = std::move(p);
    }

    // Every write of the profile functions reached the file at once; saving what is still
    // pending keeps that promise for writers that never call save().
    void close() noexcept {
        if (file_ && file_->modified()) {
            try {
                file_->save();
            } catch (...) {
            }
        }
        file_.reset();
    }

private:
    static std::string DefaultPath() { return UserConfigFolder() + ExecutableName() + ".ini"; }

    std::string overridePath_;
    std::unique_ptr<IniFile> file_;
};

ProgramSettings& Settings() {
    static ProgramSettings settings;
    return settings;
}

bool IsFile(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

// Any directory entry, also a folder or a dangling link, makes a name unusable.
bool EntryExists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

std::runtime_error CopyError(const std::string& source, const std::string& target) {
    return std::runtime_error("Die Datei\n" + source + "\nkonnte nicht nach\n" + target +
                              "\nkopiert werden.");
}

// Takes over an old copy of the data file: the newer one wins, the old one goes.
void TakeOver(const std::string& oldFile, const std::string& dataFile) {
    if (!IsFile(oldFile))
        return;
    std::error_code ec;
    // When the old place is the data file itself (say, the program runs from the data
    // folder), deleting it would lose the data.
    if (fs::equivalent(oldFile, dataFile, ec))
        return;
    CopyIfNewer(oldFile, dataFile);
    RemoveFile(oldFile);
}

}  // namespace

std::string DocumentsFolder() {
    return UserDocumentsFolder();
}

std::string PicturesFolder() {
    return UserPicturesFolder();
}

std::string ProgramFolder() {
    const std::string& over = ProgramFolderOverride();
    return over.empty() ? ExecutableFolder() : WithTrailingSlash(over);
}

void OverrideProgramFolder(std::string folder) {
    ProgramFolderOverride() = std::move(folder);
}

std::string DataFolderPath() {
    std::string folder = DocumentsFolder() + std::string(kDataFolderName) + "/";
    ForceFolder(folder);
    return folder;
}

std::string DataFilePath() {
    std::string iniFile = SwitchValue(kSwitchIniFile);
    if (IsFile(iniFile))
        return iniFile;
    const std::string result = DataFolderPath() + std::string(kDataFileName);
    TakeOver(ProgramFolder() + std::string(kDataFileName), result);
    TakeOver(DocumentsFolder() + std::string(kDataFileName), result);
    return result;
}

IniFile& ProgramSettingsFile() {
    return Settings().open();
}

std::string ProgramSettingsFileName() {
    return Settings().path();
}

void SetProgramSettingsFileName(std::string path) {
    Settings().setPath(std::move(path));
}

bool ForceFolder(std::string_view folder) {
    const std::string path = WithTrailingSlash(std::string(folder));
    if (path.empty())
        return false;
    std::error_code ec;
    if (fs::is_directory(path, ec))
        return true;
    fs::create_directories(path, ec);
    return fs::is_directory(path, ec);
}

namespace {

// "@zim" with four or more digits and ".tmp": the test files of FolderWritable.
bool IsTestFileName(std::string_view name) {
    constexpr std::string_view prefix = "@zim";
    constexpr std::string_view extension = ".tmp";
    if (name.size() < prefix.size() + 4 + extension.size() || !name.starts_with(prefix) ||
        !name.ends_with(extension))
        return false;
    const std::string_view digits =
        name.substr(prefix.size(), name.size() - prefix.size() - extension.size());
    return digits.find_first_not_of("0123456789") == std::string_view::npos;
}

// Removes the test files that a test killed half-way left: empty, the user's own and not locked
// (a running test holds its lock until the file is gone). Failures are ignored: this is litter.
void RemoveLeftTestFiles(const std::string& folder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path path = it->path();
        if (!IsTestFileName(path.filename().native()))
            continue;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened {};
        struct stat named {};
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_size == 0 &&
            opened.st_uid == ::geteuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::lstat(path.c_str(), &named) == 0 && named.st_dev == opened.st_dev &&
            named.st_ino == opened.st_ino)
            ::unlink(path.c_str());
        ::close(fd);
    }
}

// Whether a new file can be made in the folder. The test file has no name (O_TMPFILE), so a kill
// cannot leave it behind; file systems without unnamed files get a named one, locked until it
// is removed again so that a later test can tell it from a running one.
bool CanCreateFileIn(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0)
        return ::close(fd) == 0;
    // EISDIR from kernels that predate O_TMPFILE, EOPNOTSUPP from file systems without it.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return false;
    const std::string testFile = folder + UniqueFileName(folder, ".tmp") + ".tmp";
    // O_EXCL: never truncate or delete a file that appeared under this name meanwhile.
    fd = ::open(testFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    static_cast<void>(::flock(fd, LOCK_EX | LOCK_NB));
    const bool removed = ::unlink(testFile.c_str()) == 0;
    return ::close(fd) == 0 && removed;
}

}  // namespace

bool FolderWritable(std::string_view folder, bool report) {
    const std::string path = WithTrailingSlash(std::string(folder));
    std::error_code ec;
    if (path.empty() || !fs::is_directory(path, ec)) {
        if (report)
            ShowError("Das Verzeichnis\n" + path + "\nwurde nicht gefunden.");
        return false;
    }
    RemoveLeftTestFiles(path);
    const bool ok = CanCreateFileIn(path);
    if (!ok && report)
        ShowError("Sie haben keine Schreibrechte für das Verzeichnis\n" + path);
    return ok;
}

std::string UniqueFileName(std::string_view folder, std::string_view extension) {
    std::string ext(extension);
    if (!ext.empty() && ext.front() != '.')
        ext.insert(0, ".");
    const std::string path = WithTrailingSlash(std::string(folder));
    // Past @zim9999 the number simply grows a digit, so the search always ends.
    for (unsigned number = 0;; ++number) {
        char name[32];
        std::snprintf(name, sizeof name, "@zim%04u", number);
        if (!EntryExists(path + name + ext))
            return name;
    }
}

bool CopyIfNewer(const std::string& source, const std::string& target) {
    if (!IsFile(source))
        return false;
    std::error_code ec;
    if (IsFile(target)) {
        const auto sourceTime = fs::last_write_time(source, ec);
        if (ec)
            throw CopyError(source, target);
        const auto targetTime = fs::last_write_time(target, ec);
        if (!ec && !(targetTime < sourceTime))
            return false;
    }
    return CopyFileKeepDate(source, target);
}

bool CopyFileKeepDate(const std::string& source, const std::string& target) {
    if (!IsFile(source))
        return false;
    std::error_code ec;
    const auto sourceTime = fs::last_write_time(source, ec);
    if (ec)
        throw CopyError(source, target);

    std::ifstream in(source, std::ios::binary);
    if (!in)
        throw CopyError(source, target);

    // AtomicFile replaces the file a link points to, not the link.
    AtomicFile out(target);
    out.setModificationTime(sourceTime);
    bool ok = out.open();
    char buffer[64 * 1024];
    while (ok && in) {
        in.read(buffer, sizeof buffer);
        const std::streamsize n = in.gcount();
        if (n > 0)
            ok = out.write(buffer, static_cast<std::size_t>(n));
    }
    ok = ok && !in.bad();
    if (!ok || !out.commit())
        throw CopyError(source, target);
    return true;
}

bool RemoveFile(const std::string& path) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (!fs::exists(status) || fs::is_directory(status))
        return true;
    fs::remove(path, ec);
    return !fs::exists(fs::symlink_status(path, ec));
}

void DateienMitPfadToItems(std::string_view folder, std::string_view mask, std::vector<std::string>* list,
                           bool clear) {
    if (list == nullptr)
        RaiseInternalError("zim_sys", "DateienMitPfadToItems SL nicht zugewiesen.");
    if (clear)
        list->clear();
    const std::string path = WithTrailingSlash(std::string(folder));
    if (path.empty())
        return;
    std::error_code ec;
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name.front() == '.')
            continue;
        std::error_code statusError;
        if (!it->is_regular_file(statusError))
            continue;
        if (MatchesMaskNoCase(name, mask))
            list->push_back(path + name);
    }
}

}  // namespace zim
