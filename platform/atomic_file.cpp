#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

namespace zim {

namespace fs = std::filesystem;

namespace {

// As many links as the kernel follows in one path before it gives up with ELOOP.
constexpr int kMaxLinks = 40;

constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::size_t kSuffixLength = 6;

std::string RandomSuffix(std::random_device& random) {
    std::string suffix(kSuffixLength, ' ');
    for (char& c : suffix) {
        c = kLetters[random() % (sizeof kLetters - 1)];
    }
    return suffix;
}

bool IsOurTemporaryName(std::string_view name, std::string_view prefix) {
    if (name.size() != prefix.size() + kSuffixLength || name.substr(0, prefix.size()) != prefix) {
        return false;
    }
    const std::string_view letters(kLetters, sizeof kLetters - 1);
    return name.substr(prefix.size()).find_first_not_of(letters) == std::string_view::npos;
}

// Removes the temporary files that saves of the same target left when they were killed. Every
// save holds a lock on its temporary file from creating it to the rename, and the kernel drops
// that lock when the process dies; so a file of our name and owner that can be locked is left
// over, while one that is locked belongs to a save still running. Failures are ignored: the
// files are litter, not data.
void RemoveStaleTemporaryFiles(const fs::path& folder, std::string_view prefix) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path path = it->path();
        if (!IsOurTemporaryName(path.filename().native(), prefix)) {
            continue;
        }
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        struct stat opened {};
        struct stat named {};
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.c_str(), &named) == 0 &&
            named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
            ::unlink(path.c_str());
        }
        ::close(fd);
    }
}

// The failures of our own that the system's error numbers do not name.
class AtomicFileCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "zim.atomic_file"; }
    std::string message(int) const override {
        return "Verknüpfung eines anderen Benutzers in einem Ordner, in den auch andere schreiben dürfen";
    }
};

std::error_code ForeignLinkError() {
    static const AtomicFileCategory category;
    return {1, category};
}

// Whether the link (with its lstat) may be followed. In a folder that others may write to, a
// link that belongs neither to us nor to the folder's owner may have been planted to make us
// write somewhere else, as into one of our own files. The kernel refuses to follow such links
// in sticky world-writable folders (protected_symlinks); we resolve links ourselves, so the rule
// is ours to keep, and it is kept for every folder that group or others may write to.
bool MayFollowLink(const fs::path& link, const struct stat& linkStatus) {
    if (linkStatus.st_uid == ::geteuid()) {
        return true;
    }
    const fs::path folder = link.has_parent_path() ? link.parent_path() : fs::path(".");
    struct stat folderStatus {};
    if (::stat(folder.c_str(), &folderStatus) != 0) {
        return false;
    }
    return (folderStatus.st_mode & (S_IWGRP | S_IWOTH)) == 0 || linkStatus.st_uid == folderStatus.st_uid;
}

}  // namespace

AtomicFile::AtomicFile(std::string path) : path_(std::move(path)) {}

AtomicFile::~AtomicFile() {
    closeAndRemoveTemporary();
}

bool AtomicFile::fail(std::error_code ec) {
    if (!error_) {
        error_ = ec;
    }
    return false;
}

bool AtomicFile::fail(int errorNumber) {
    return fail(std::error_code(errorNumber, std::generic_category()));
}

void AtomicFile::closeAndRemoveTemporary() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}

bool AtomicFile::open() {
    if (fd_ >= 0 || committed_ || error_) {
        return fail(EBADF);
    }
    if (path_.empty()) {
        return fail(ENOENT);
    }

    // Renaming over a link would replace the link; the file it points to is meant.
    fs::path target = path_;
    for (int hops = 0;; ++hops) {
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            break;
        }
        if (hops == kMaxLinks) {
            return fail(ELOOP);
        }
        if (!MayFollowLink(target, st)) {
            return fail(ForeignLinkError());
        }
        std::error_code ec;
        const fs::path next = fs::read_symlink(target, ec);
        if (ec) {
            return fail(ec);
        }
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    target_ = target.string();

    struct stat old {};
    const bool replacesFile = ::stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const std::string prefixName = "." + target.filename().string() + ".";
    const std::string prefix = (folder / prefixName).string();
    RemoveStaleTemporaryFiles(folder, prefixName);
    std::random_device random;
    int reason = EEXIST;
    for (int attempt = 0; attempt < 100 && reason == EEXIST; ++attempt) {
        const std::string name = prefix + RandomSuffix(random);
        // Created with 0666 so that the kernel takes off the umask, as for any new file of the
        // user; reading the umask instead would mean setting it, which races with other threads.
        fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            temporary_ = name;
            // Held until the rename: it tells a later save that this file is not left over.
            // Where locks are not supported, no save can take the lock either and nothing is
            // removed, so a failure here changes nothing.
            static_cast<void>(::flock(fd_, LOCK_EX | LOCK_NB));
            // Before the first byte: the old file's mode may be stricter than the new file's.
            if (replacesFile && ::fchmod(fd_, old.st_mode & 07777) != 0) {
                return fail(errno);
            }
            return true;
        }
        reason = errno;
    }

    // A folder that refuses new files may still hold a file that may be written.
    if (reason == EACCES && replacesFile) {
        // Not through a link put there since the links were followed.
        fd_ = ::open(target_.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd_ >= 0) {
            inPlace_ = true;
            return true;
        }
        reason = errno;
    }
    return fail(reason);
}

bool AtomicFile::write(const void* data, std::size_t size) {
    if (error_) {
        return false;
    }
    if (fd_ < 0) {
        return fail(EBADF);
    }
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd_, bytes, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return fail(errno);
        }
        if (n == 0) {
            return fail(EIO);
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
        written_ += static_cast<std::size_t>(n);
    }
    return true;
}

bool AtomicFile::commit() {
    if (fd_ < 0) {
        fail(EBADF);
    }
    // Written in place, the old content may be longer than the new one.
    if (!error_ && inPlace_ && ::ftruncate(fd_, static_cast<off_t>(written_)) != 0) {
        fail(errno);
    }
    if (!error_ && modificationTime_) {
        std::error_code ec;
        fs::last_write_time(inPlace_ ? target_ : temporary_, *modificationTime_, ec);
        if (ec) {
            fail(ec);
        }
    }
    if (!error_ && ::fsync(fd_) != 0) {
        fail(errno);
    }
    // Renamed while still open, so that the lock on the temporary file lasts until it is the
    // target and no later save can take it for left over.
    if (!error_ && !inPlace_) {
        if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
            fail(errno);
        } else {
            temporary_.clear();
        }
    }
    if (fd_ >= 0) {
        if (::close(fd_) != 0) {
            fail(errno);
        }
        fd_ = -1;
    }
    if (error_) {
        closeAndRemoveTemporary();
        return false;
    }
    committed_ = true;
    return true;
}

void AtomicFile::cancel() {
    closeAndRemoveTemporary();
    fail(std::make_error_code(std::errc::operation_canceled));
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes) {
    AtomicFile file(path);
    return file.open() && file.write(bytes) && file.commit();
}

std::string WriteFailureReason(std::error_code error) {
    if (error.category() == std::generic_category() || error.category() == std::system_category()) {
        switch (error.value()) {
            case ENOSPC:
                return "kein Platz mehr auf dem Datenträger";
            case EDQUOT:
                return "Speicherkontingent erschöpft";
            case EACCES:
            case EPERM:
                return "keine Schreibberechtigung";
            case EROFS:
                return "Dateisystem nur lesbar eingehängt";
            case ENOENT:
                return "Ordner nicht vorhanden";
            case ENOTDIR:
                return "ein Teil des Pfades ist kein Ordner";
            case EISDIR:
                return "ist ein Ordner";
            case ELOOP:
                return "zu viele symbolische Verknüpfungen";
            case ENAMETOOLONG:
                return "Name zu lang";
            case EFBIG:
                return "Datei zu groß";
            case EIO:
                return "Ein-/Ausgabefehler des Datenträgers";
            default:
                break;
        }
    }
    return error.message();
}

}  // namespace zim
