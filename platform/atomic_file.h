#pragma once
// Replaces a file so that its readers (the desktop, another of our programs) see either the
// old or the new content, never a part of it: the bytes go to a temporary file in the
// target's folder, which is flushed to the disk and then renamed over the target. A failure at
// any step removes the temporary file and leaves the old file as it was.
//
// A symbolic link stays a link: the file it points to, through any chain of links and also
// when that file does not exist yet, gets the new content. A link that someone else put into a
// folder that others may write to is not followed (unless it is the folder owner's): the write
// fails, as the kernel refuses such links in sticky world-writable folders. An existing file
// keeps its mode; a new one gets 0666 less the umask, as any file the user creates.
//
// Temporary files that a killed save left behind (named after the target, owned by the user
// and no longer locked by a running save) are removed by the next save of the same target.
//
// When the folder refuses new files but the file itself may be written, the file is written in
// place instead (as QSaveFile's direct-write fallback does). That write cannot be atomic; its
// failures are still reported.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace zim {

class AtomicFile {
public:
    explicit AtomicFile(std::string path);
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    // Discards what was written unless commit() succeeded.
    ~AtomicFile();

    // Follows the links and creates the temporary file (or opens the file itself, see above).
    bool open();
    // Appends to the new content. After a failure every further call fails.
    bool write(const void* data, std::size_t size);
    bool write(std::string_view bytes) { return write(bytes.data(), bytes.size()); }
    // The new file gets this modification time instead of the time of writing.
    void setModificationTime(std::filesystem::file_time_type time) { modificationTime_ = time; }
    // Puts the new content in place; false when this or any earlier step failed, and then the
    // old file is as it was (except after the in-place fallback).
    bool commit();
    // Drops the temporary file; the target stays as it was.
    void cancel();

    // The file that receives the content, with the links followed (known after open()).
    const std::string& target() const { return target_; }
    // Whether open() fell back to writing the file in place.
    bool writesInPlace() const { return inPlace_; }
    // The first failure; empty while everything succeeded.
    std::error_code error() const { return error_; }

private:
    bool fail(int errorNumber);
    bool fail(std::error_code ec);
    void closeAndRemoveTemporary();

    std::string path_;
    std::string target_;
    std::string temporary_;
    int fd_ = -1;
    std::size_t written_ = 0;
    bool inPlace_ = false;
    bool committed_ = false;
    std::optional<std::filesystem::file_time_type> modificationTime_;
    std::error_code error_;
};

// Writes the bytes as the whole content of the file with AtomicFile; true on success.
bool WriteFileAtomically(const std::string& path, std::string_view bytes);

// Why a write failed, in words for the user: "kein Platz mehr auf dem Datenträger",
// "keine Schreibberechtigung" ...; the system's own text for causes without one of ours.
std::string WriteFailureReason(std::error_code error);

}  // namespace zim
