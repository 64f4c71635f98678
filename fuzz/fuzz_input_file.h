#pragma once
// The readers under test take file names, so each input is written to a file of this process
// first. The file lives in TMPDIR (or /tmp) and goes when the process ends normally.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace zim::fuzz {

class InputFile {
public:
    explicit InputFile(const std::string& extension) {
        const char* folder = std::getenv("TMPDIR");
        path_ = std::string(folder && *folder ? folder : "/tmp") + "/zim-fuzz-" + std::to_string(::getpid()) +
                extension;
    }
    ~InputFile() { std::remove(path_.c_str()); }

    // Replaces the file's content with the input; aborts when it cannot, as that is no finding.
    const std::string& write(const std::uint8_t* data, std::size_t size) {
        FILE* file = std::fopen(path_.c_str(), "wb");
        if (!file || (size > 0 && std::fwrite(data, 1, size, file) != size) || std::fclose(file) != 0) {
            std::perror(path_.c_str());
            std::abort();
        }
        return path_;
    }

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// A property every input must keep; a violation ends the run as a finding.
inline void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "violated: %s\n", what);
        std::abort();
    }
}

}  // namespace zim::fuzz
