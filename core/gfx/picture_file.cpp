#include "core/gfx/pictures.h"

#include "core/gfx/image_memory.h"
#include "core/gfx/picture_codecs.h"
#include "platform/atomic_file.h"
#include "platform/messages.h"

#include <QString>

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
constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 28;

void CheckPictureSize(std::uint64_t width, std::uint64_t height) {
    if (width * height > kMaxPixels) {
        throw std::runtime_error("Das Bild ist mit " + std::to_string(width) + " × " +
                                 std::to_string(height) + " Punkten zu groß.");
    }
}

QImage NewImage(int width, int height, QImage::Format format) {
    CheckPictureSize(width, height);
    QImage image = NewLargeImage(width, height, format);
    if (image.isNull()) {
        throw std::runtime_error("Das Bild ist mit " + std::to_string(width) + " × " +
                                 std::to_string(height) + " Punkten zu groß.");
    }
    return image;
}

std::string CannotWrite(const std::string& file) {
    return "Die Datei " + file + " kann nicht geschrieben werden.";
}

// Writes the bytes to a temporary file beside the target and renames it over the target,
// so readers (the desktop) see either the old or the new file, never a partial one.
void ReplaceFile(const std::string& file, const std::uint8_t* data, std::size_t size) {
    if (!WriteFileAtomically(file, std::string_view(reinterpret_cast<const char*>(data), size))) {
        throw std::runtime_error(CannotWrite(file));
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

std::string UpperExtension(const std::string& file) {
    std::string ext = std::filesystem::path(file).extension().string();
    return QString::fromStdString(ext).toUpper().toStdString();
}

// Touches no window and no message, so it may run on any thread.
void DecodeByExtension(QImage& image, const std::string& file) {
    const std::string ext = UpperExtension(file);
    if (ext == ".BMP") {
        LoadBmp(image, file);
    } else if (ext == ".PNG") {
        LoadPng(image, file, true);
    } else {
        LoadJpeg(image, file);
    }
}

void ShowLoadFailure(const std::string& file) {
    ShowInformation("Fehler beim Anzeigen von : " + file + "\n" + "Typ:" + UpperExtension(file));
}

}  // namespace

void LoadPicture(QImage& image, const std::string& file) {
    try {
        DecodeByExtension(image, file);
    } catch (...) {
        ShowLoadFailure(file);
        throw;
    }
}

PictureLoad::PictureLoad(std::string file)
    : file_(std::move(file)), image_(std::async(std::launch::async, [file = file_] {
          QImage image;
          DecodeByExtension(image, file);
          return image;
      })) {}

QImage PictureLoad::take() {
    try {
        return image_.get();
    } catch (...) {
        ShowLoadFailure(file_);
        throw;
    }
}

void PictureBounds(const std::string& file, QRect& rect) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        return;
    }
    const std::string ext = UpperExtension(file);
    QSize size;
    if (ext == ".BMP") {
        size = BmpPictureSize(file);
    } else if (ext == ".PNG") {
        size = PngPictureSize(file);
    } else {
        size = JpegPictureSize(file);
    }
    rect = QRect(0, 0, size.width(), size.height());
}

}  // namespace zim
