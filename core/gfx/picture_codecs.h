#pragma once
// Shared by the picture code of core/gfx (png.cpp, jpeg.cpp, bmp.cpp, picture_file.cpp) and by
// nothing else; the public face is pictures.h.
//
// Both C libraries report errors with longjmp. Every function of png.cpp and jpeg.cpp that calls
// into them is a "phase": it sets its own jump point, holds only trivially destructible locals
// and turns a jump into a false result. The C++ caller then throws, so no exception and no
// longjmp ever crosses a frame with a destructor.

#include "core/gfx/picture_names.h"
#include "core/gfx/pictures.h"

#include <QImage>
#include <QSize>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zim::picture_detail {

using zim::FilePtr;

// Throws "Die Datei <file> kann nicht geöffnet werden." when the file cannot be opened.
FilePtr OpenForReading(const std::string& file);

// Throws when a picture of this size would take more memory than any wallpaper needs.
void CheckPictureSize(std::uint64_t width, std::uint64_t height);
// An image for the decoders, checked with CheckPictureSize; throws when it cannot be had.
QImage NewImage(int width, int height, QImage::Format format);

// Which pixels of a picture a decoder keeps: from (left, top) every stepX-th column of every
// stepY-th row, width x height of them. Made from a request once the header has given the
// picture's size.
struct SampleGrid {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int stepX = 1;
    int stepY = 1;
    bool empty() const { return width <= 0 || height <= 0; }
    bool sampled() const { return stepX > 1 || stepY > 1; }
    // The last picture row the grid needs, plus one.
    std::int64_t endRow() const { return top + std::int64_t{height - 1} * stepY + 1; }
};
// The region of the request within the picture, or for a request with atLeast every n-th
// column and every m-th row, each as large as keeps that side at least atLeast: a side larger
// than its cell comes out less than twice the cell, whatever the other side is.
SampleGrid GridOf(const PictureRequest& request, int pictureWidth, int pictureHeight);

// The first rows of the image, sharing its pixels.
QImage KeepTopRows(QImage image, int rows);

// The decoders behind DecodePicture; failures are thrown.
PicturePart DecodeJpeg(const std::string& file, const PictureRequest& request);
PicturePart DecodePng(const std::string& file, const PictureRequest& request, bool toRgb);
PicturePart DecodeBmp(const std::string& file, const PictureRequest& request);

// The size of the file in bytes, for the checks against what a header claims.
std::uint64_t FileSize(FILE* file);
// Throws when the file has fewer bytes than any encoding of a picture this size could have.
void RequireData(std::uint64_t have, std::uint64_t least, std::uint64_t width, std::uint64_t height);

// The size of the picture as its headers give it, for PictureBounds; nothing else is read.
// Failures are thrown.
QSize PngPictureSize(const std::string& file);
QSize JpegPictureSize(const std::string& file);
QSize BmpPictureSize(const std::string& file);

// "Die Datei <file> kann nicht geschrieben werden."
std::string CannotWrite(const std::string& file);
// Throws when the image has no pixels.
void RequireImage(const QImage& image, const std::string& file);
// Puts the encoded bytes in place with AtomicFile; throws CannotWrite on failure, with the
// cause (a full disk, a missing permission ...).
void ReplaceFile(const std::string& file, const std::uint8_t* data, std::size_t size);
// The same for content in pieces, written one after the other.
void ReplaceFile(const std::string& file, const std::vector<std::string_view>& pieces);

}  // namespace zim::picture_detail
