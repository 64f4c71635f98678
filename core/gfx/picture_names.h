#pragma once
// For the picture decoders: which decoder a picture file goes to, and the holder of an open
// file.

#include <cstdio>
#include <memory>
#include <string>

namespace zim {

// By the file name's extension, in any case: ".bmp" and ".png"; every other name is read as a
// JPEG.
enum class PictureKind { Bmp, Png, Jpeg };
PictureKind PictureKindOf(const std::string& file);

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

}  // namespace zim
