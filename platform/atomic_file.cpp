#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

namespace zim {

namespace fs = std::filesystem;

namespace {

// As many links as the kernel follows in one path before it gives up with ELOOP.
constexpr int kMaxLinks = 40;

std::string RandomSuffix(std::random_device& random) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string suffix(6, ' ');
    for (char& c : suffix) {
        c = kLetters[random() % (sizeof kLetters - 1)];
    }
    return suffix;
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
    const std::string prefix = (folder / ("." + target.filename().string() + ".")).string();
    std::random_device random;
    int reason = EEXIST;
    for (int attempt = 0; attempt < 100 && reason == EEXIST; ++attempt) {
        const std::string name = prefix + RandomSuffix(random);
        // Created with 0666 so that the kernel takes off the umask, as for any new file of the
        // user; reading the umask instead would mean setting it, which races with other threads.
        fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            temporary_ = name;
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
        fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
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
    if (!error_ && ::fsync(fd_) != 0) {
        fail(errno);
    }
    if (fd_ >= 0) {
        if (::close(fd_) != 0) {
            fail(errno);
        }
        fd_ = -1;
    }
    if (!error_ && modificationTime_) {
        std::error_code ec;
        fs::last_write_time(inPlace_ ? target_ : temporary_, *modificationTime_, ec);
        if (ec) {
            fail(ec);
        }
    }
    if (!error_ && !inPlace_ && ::rename(temporary_.c_str(), target_.c_str()) != 0) {
        fail(errno);
    }
    if (error_) {
        closeAndRemoveTemporary();
        return false;
    }
    temporary_.clear();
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

}  // namespace zim
