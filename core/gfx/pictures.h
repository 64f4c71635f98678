#pragma once
// Reading and writing of pictures: PNG through libpng, JPEG through libjpeg and Windows
// bitmaps through our own small reader and writer. Qt's image plugins are not used, so the
// result does not depend on which plugins a machine happens to have.
//
// Every decoder delivers a QImage in Format_RGB32 (opaque), except LoadPng with toRgb = false,
// which keeps palette and grey pictures as Indexed8 and Grayscale8. All failures are thrown
// as std::runtime_error; the libraries' C frames are never unwound by an exception.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>

namespace zim {

// The largest picture the decoders make and the largest wallpaper: 2^28 pixels, no side
// longer than a JPEG side may be.
inline constexpr long long kMaxPicturePixels = 1LL << 28;
inline constexpr int kMaxPictureSide = 65500;

// Decodes a PNG file. The image is first made empty, then takes the picture's size. Pictures
// with alpha are laid over the picture's own background colour (bKGD chunk, white without
// one): opaque pixels keep their colour, transparent ones take the background, partly
// transparent ones are blended linearly. Returns true; failures are thrown, a file without
// the PNG signature with "Is not a valid PNG !".
bool LoadPng(QImage& image, const std::string& file, bool toRgb);

// Decodes a JPEG file (grey, YCbCr, RGB, CMYK and YCCK). A truncated file is a failure.
void LoadJpeg(QImage& image, const std::string& file);

// Reads a Windows bitmap file: core, info and V2..V5 headers; 1, 4, 8, 16, 24 and 32 bits;
// uncompressed, with bit-field masks or run-length encoded (RLE8, RLE4); bottom-up or
// top-down. An alpha channel is ignored. Pixels that run-length data skips or never reaches
// take palette colour 0; runs past the end of a row or of the picture are dropped.
void LoadBmp(QImage& image, const std::string& file);

// The part of a picture a caller needs, so that memory follows what is shown and not what a
// header claims.
struct PictureRequest {
    // In the picture's pixels; empty: the whole picture.
    QRect region;
    // Not empty: the picture may come smaller than it is, but not smaller than this (a day
    // picture shown in a cell); region is then ignored.
    QSize atLeast;
    // A JPEG file that ends early gives the rows decoded so far instead of a failure.
    bool allowTruncated = false;
    // Where the picture is to be drawn: an RGB32 image with the picture's pixel (0, 0) at
    // drawAt. A JPEG whose part lies wholly inside it is decoded straight onto it (no image of
    // its own, no copy); the part then comes back drawn and without an image.
    QImage* drawOnto = nullptr;
    QPoint drawAt;
};

struct PicturePart {
    // RGB32; null when nothing of the picture lies in the region.
    QImage image;
    // The picture pixel at the image's top-left corner (for a decode at full size).
    QPoint origin;
    // The size the file's header gives.
    QSize pictureSize;
    // The file ended early; image holds the rows that decoded.
    bool truncated = false;
    // The picture went straight onto the request's drawOnto image.
    bool drawn = false;
};

// A picture file that could not be read, with the failure's own text.
class UnreadablePicture : public std::runtime_error {
public:
    UnreadablePicture(std::string file, const std::string& reason)
        : std::runtime_error(reason), file_(std::move(file)) {}
    const std::string& file() const { return file_; }

private:
    std::string file_;
};

// Decodes the requested part of a picture, chosen by extension as LoadPicture does. Failures
// are thrown; no message is shown. A region may grow to the JPEG's block grid.
PicturePart DecodePicture(const std::string& file, const PictureRequest& request);

// Loads a picture by its upper-cased extension: ".BMP" as a bitmap, ".PNG" as PNG, anything
// else as JPEG. On failure shows "Fehler beim Anzeigen von : <file>\nTyp:<EXT>" as an
// information and throws the failure on. A missing file is a failure.
void LoadPicture(QImage& image, const std::string& file);

// A picture that decodes on a second thread while the caller does other work. take() waits and
// then behaves as LoadPicture: on failure it shows the message on the caller's thread and throws.
class PictureLoad {
public:
    explicit PictureLoad(std::string file, PictureRequest request = {});
    // Runs `decode`, which decodes `file` (or nothing, with an empty name), on the second thread.
    PictureLoad(std::string file, std::function<PicturePart()> decode);
    PicturePart take();

private:
    std::string file_;
    std::future<PicturePart> part_;
};

// The longest side of a wallpaper: 16384 x 16384 points are 1 GiB in memory, more than eight
// times an 8K monitor.
inline constexpr int kMaxWallpaperSide = 16384;

// Throws a German message when a wallpaper of this size cannot be made (a side below 1 or
// beyond kMaxWallpaperSide); nothing is allocated.
void CheckWallpaperSize(long long width, long long height);

// Writes the image as a 24-bit uncompressed bottom-up Windows bitmap.
void WriteBmp(const QImage& image, const std::string& file);

// Writes the image as a baseline colour JPEG of the given quality (1..100). A tall RGB32 image
// is encoded in strips on several processors and joined into one file that decodes to the
// pixels of a single encode; with one processor, or when libjpeg's output is not laid out as
// the joining expects, it is encoded in one piece.
void WriteJpeg(const QImage& image, const std::string& file, int quality = 90);

// Writes the image as an 8-bit RGB PNG, for desktops that do not show bitmaps.
void WritePng(const QImage& image, const std::string& file);

// The writers write a temporary file in the target's folder and rename it into place, so a
// failure leaves the previous file as it was and no partial file behind (see AtomicFile: a link
// stays a link and its file gets the picture).

// If the file exists, sets rect to QRect(0, 0, width, height) of the picture, else leaves
// rect unchanged. ".BMP" is read as a bitmap, ".PNG" as PNG and anything else as JPEG; only
// the headers are read. An unreadable picture is thrown as a failure.
void PictureBounds(const std::string& file, QRect& rect);

}  // namespace zim
