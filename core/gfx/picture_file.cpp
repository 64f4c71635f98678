/*
 * Holds the shared helpers of the picture decoders (opening files, size limits, sample grids,
 * writing files in place) and the public entry points that send a picture file to the BMP, PNG or
 * JPEG decoder by its extension. LoadPicture and PictureLoad::take show a message naming the file
 * and its upper-case extension when decoding fails, then rethrow, so the caller still gets the
 * error. PictureLoad starts the decode on another thread with std::async as it is constructed;
 * take waits for it and hands the result over once. PictureBounds reads only the headers for the
 * size.
 */
#include "core/gfx/pictures.h"

#include "core/gfx/image_memory.h"
#include "core/gfx/picture_codecs.h"
#include "platform/atomic_file.h"
#include "platform/messages.h"

#include <QString>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zim {

namespace picture_detail {

FilePtr OpenForReading(const std::string& file) {
    FilePtr f(std::fopen(file.c_str(), "rb"));
    if (!f) {
        throw std::runtime_error("Die Datei " + file + " kann nicht geöffnet werden.");
    }
    return f;
}

// A header may claim any size; 2^28 pixels (16384 x 16384, 1 GiB as RGB32) is far beyond any
// wallpaper and keeps a hostile or damaged file from exhausting the memory before decoding.
constexpr std::uint64_t kMaxPixels = kMaxPicturePixels;

// Each side is tested alone before the product, so a side beyond the limit fails before the
// product is formed and cannot wrap around 64 bits to a small value.
void CheckPictureSize(std::uint64_t width, std::uint64_t height) {
    if (width > kMaxPixels || height > kMaxPixels || width * height > kMaxPixels) {
        throw std::runtime_error("Das Bild ist mit " + std::to_string(width) + " × " +
                                 std::to_string(height) + " Punkten zu groß.");
    }
}

// Two checks end in the same "too large" message: the pixel count against the limit, then whether
// the allocation itself succeeded.
QImage NewImage(int width, int height, QImage::Format format) {
    CheckPictureSize(width, height);
    QImage image = NewLargeImage(width, height, format);
    if (image.isNull()) {
        throw std::runtime_error("Das Bild ist mit " + std::to_string(width) + " × " +
                                 std::to_string(height) + " Punkten zu groß.");
    }
    return image;
}

SampleGrid GridOf(const PictureRequest& request, int pictureWidth, int pictureHeight) {
    SampleGrid grid;
    const QRect picture(0, 0, pictureWidth, pictureHeight);
    // With atLeast set, the whole picture is sampled and region is ignored; only without it is the
    // region cut out of the picture.
    if (!request.atLeast.isEmpty()) {
        // Each side on its own: a picture of 8 x 33,000,000 points shown in a cell must not
        // keep all its rows because its width is already below the cell's.
        grid.stepX = std::max(1, pictureWidth / std::max(1, request.atLeast.width()));
        grid.stepY = std::max(1, pictureHeight / std::max(1, request.atLeast.height()));
        // Rounded up in 64 bits: a header may claim a side close to the largest int.
        const auto samples = [](int side, int step) {
            return static_cast<int>((side + std::int64_t{step} - 1) / step);
        };
        // Example: a 4000 x 3000 picture with atLeast 300 x 200 gives stepX 4000/300 = 13 and
        // stepY 3000/200 = 15, then width (4000+12)/13 = 308 and height (3000+14)/15 = 200, both
        // at least the cell and less than twice it.
        grid.width = samples(pictureWidth, grid.stepX);
        grid.height = samples(pictureHeight, grid.stepY);
        return grid;
    }
    // An empty region means the whole picture; a region wholly outside it leaves width and height
    // 0, which empty() reports.
    const QRect part = request.region.isEmpty() ? picture : picture.intersected(request.region);
    if (part.isEmpty())
        return grid;
    grid.left = part.left();
    grid.top = part.top();
    grid.width = part.width();
    grid.height = part.height();
    return grid;
}

// No row is copied: the result points into the pixels of a heap copy of the input, and its cleanup
// function deletes that copy when the last user of the result lets it go. With rows at least the
// height, the image comes back as it is.
QImage KeepTopRows(QImage image, int rows) {
    if (rows >= image.height())
        return image;
    auto* owner = new QImage(std::move(image));
    uchar* bits = owner->bits();
    return QImage(
        bits, owner->width(), rows, owner->bytesPerLine(), owner->format(),
        [](void* whole) { delete static_cast<QImage*>(whole); }, owner);
}

// A failed fstat or a negative size counts as 0 bytes, so a later RequireData check fails as for
// an empty file.
std::uint64_t FileSize(FILE* file) {
    struct stat info {};
    if (::fstat(::fileno(file), &info) != 0 || info.st_size < 0)
        return 0;
    return static_cast<std::uint64_t>(info.st_size);
}

void RequireData(std::uint64_t have, std::uint64_t least, std::uint64_t width, std::uint64_t height) {
    if (have < least) {
        throw std::runtime_error("Die Datei ist mit " + std::to_string(have) +
                                 " Bytes zu kurz für ein Bild von " + std::to_string(width) + " × " +
                                 std::to_string(height) + " Punkten.");
    }
}

std::string CannotWrite(const std::string& file) {
    return "Die Datei " + file + " kann nicht geschrieben werden.";
}

// Writes the bytes to a temporary file beside the target and renames it over the target,
// so readers (the desktop) see either the old or the new file, never a partial one.
void ReplaceFile(const std::string& file, const std::uint8_t* data, std::size_t size) {
    ReplaceFile(file, {std::string_view(reinterpret_cast<const char*>(data), size)});
}

// Writing stops at the first failed piece because of the short-circuit; commit runs only when open
// and every write succeeded, and the message adds the reason taken from the AtomicFile's error.
void ReplaceFile(const std::string& file, const std::vector<std::string_view>& pieces) {
    AtomicFile out(file);
    bool ok = out.open();
    for (const std::string_view piece : pieces)
        ok = ok && out.write(piece);
    if (!ok || !out.commit()) {
        throw std::runtime_error(CannotWrite(file) + " Ursache: " + WriteFailureReason(out.error()) + ".");
    }
}

void RequireImage(const QImage& image, const std::string& file) {
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) {
        throw std::runtime_error(CannotWrite(file) + " Das Bild ist leer.");
    }
}

}  // namespace picture_detail

using namespace picture_detail;

// -------------------------------------------------------------------------------------------
// Picture loading by extension

namespace {

// Used only for the failure message; which decoder runs is decided by PictureKindOf.
std::string UpperExtension(const std::string& file) {
    std::string ext = std::filesystem::path(file).extension().string();
    return QString::fromStdString(ext).toUpper().toStdString();
}

// Touches no window and no message, so it may run on any thread.
void DecodeByExtension(QImage& image, const std::string& file) {
    // Anything that is not BMP or PNG goes to the JPEG decoder, so an unknown extension fails as a
    // damaged JPEG.
    const PictureKind kind = PictureKindOf(file);
    if (kind == PictureKind::Bmp) {
        LoadBmp(image, file);
    } else if (kind == PictureKind::Png) {
        LoadPng(image, file, true);
    } else {
        LoadJpeg(image, file);
    }
}

std::string FormatPixels(long long width, long long height) {
    return std::to_string(width) + " × " + std::to_string(height);
}

void ShowLoadFailure(const std::string& file) {
    ShowInformation("Fehler beim Anzeigen von : " + file + "\n" + "Typ:" + UpperExtension(file));
}

}  // namespace

// The user is told of the failure, then the same exception is rethrown, so the caller still
// decides what follows.
void LoadPicture(QImage& image, const std::string& file) {
    try {
        DecodeByExtension(image, file);
    } catch (...) {
        ShowLoadFailure(file);
        throw;
    }
}

// Unlike LoadPicture this shows nothing; exceptions of the decoders pass straight through.
PicturePart DecodePicture(const std::string& file, const PictureRequest& request) {
    const PictureKind kind = PictureKindOf(file);
    if (kind == PictureKind::Bmp)
        return DecodeBmp(file, request);
    if (kind == PictureKind::Png)
        return DecodePng(file, request, true);
    return DecodeJpeg(file, request);
}

// Both sides must lie in 1..kMaxWallpaperSide; e.g. 0 x 1080 is refused, and so is any side above
// the limit.
void CheckWallpaperSize(long long width, long long height) {
    if (width < 1 || height < 1 || width > kMaxWallpaperSide || height > kMaxWallpaperSide) {
        throw std::runtime_error(
            "Ein Hintergrundbild von " + FormatPixels(width, height) +
            " Punkten (Breite × Hoehe) kann nicht erzeugt werden: erlaubt sind je Seite 1 bis " +
            std::to_string(kMaxWallpaperSide) + " Punkte.");
    }
}

// file and request are captured by copy, since the decode runs on another thread after this
// constructor has returned.
PictureLoad::PictureLoad(std::string file, PictureRequest request)
    : PictureLoad(file, [file, request] { return DecodePicture(file, request); }) {}

// std::launch::async starts the decode at once on its own thread; the future holds the part or the
// exception it threw.
PictureLoad::PictureLoad(std::string file, std::function<PicturePart()> decode)
    : file_(std::move(file)), part_(std::async(std::launch::async, std::move(decode))) {}

// future::get may be called once only. With an empty file name a failure shows no message but is
// still rethrown.
PicturePart PictureLoad::take() {
    try {
        return part_.get();
    } catch (...) {
        if (!file_.empty())
            ShowLoadFailure(file_);
        throw;
    }
}

// A missing path or a directory leaves rect as it was, while a file whose header cannot be parsed
// throws.
void PictureBounds(const std::string& file, QRect& rect) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        return;
    }
    const PictureKind kind = PictureKindOf(file);
    QSize size;
    if (kind == PictureKind::Bmp) {
        size = BmpPictureSize(file);
    } else if (kind == PictureKind::Png) {
        size = PngPictureSize(file);
    } else {
        size = JpegPictureSize(file);
    }
    rect = QRect(0, 0, size.width(), size.height());
}

}  // namespace zim
