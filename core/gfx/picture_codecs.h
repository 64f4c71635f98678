#pragma once
// Shared by the picture code of core/gfx (png.cpp, jpeg.cpp, bmp.cpp, picture_file.cpp) and by
// nothing else; the public face is pictures.h.
//
// Both C libraries report errors with longjmp. Every function of png.cpp and jpeg.cpp that calls
// into them is a "phase": it sets its own jump point, holds only trivially destructible locals
// and turns a jump into a false result. The C++ caller then throws, so no exception and no
// longjmp ever crosses a frame with a destructor.

#include <QImage>
#include <QSize>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace zim::picture_detail {

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Throws "Die Datei <file> kann nicht geöffnet werden." when the file cannot be opened.
FilePtr OpenForReading(const std::string& file);

// Throws when a picture of this size would take more memory than any wallpaper needs.
void CheckPictureSize(std::uint64_t width, std::uint64_t height);
// An image for the decoders, checked with CheckPictureSize; throws when it cannot be had.
QImage NewImage(int width, int height, QImage::Format format);

// The size of the picture as its headers give it, for PictureBounds; nothing else is read.
// Failures are thrown.
QSize PngPictureSize(const std::string& file);
QSize JpegPictureSize(const std::string& file);
QSize BmpPictureSize(const std::string& file);

// "Die Datei <file> kann nicht geschrieben werden."
std::string CannotWrite(const std::string& file);
// Throws when the image has no pixels.
void RequireImage(const QImage& image, const std::string& file);
// Puts the encoded bytes in place with AtomicFile; throws CannotWrite on failure.
void ReplaceFile(const std::string& file, const std::uint8_t* data, std::size_t size);

}  // namespace zim::picture_detail
