#include "core/gfx/image_memory.h"

#include "core/gfx/pixel_memory.h"

#include <cstdint>
#include <limits>

namespace zim {

namespace {

// Below this an image is left to QImage's own allocation.
constexpr std::size_t kLargeImageBytes = std::size_t{1} << 20;

}  // namespace

QImage NewLargeImage(int width, int height, QImage::Format format) {
    if (width <= 0 || height <= 0 || format == QImage::Format_Invalid)
        return QImage(width, height, format);
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    // QImage's own line length: whole 32-bit words.
    const auto bytesPerLine =
        static_cast<qsizetype>((static_cast<std::uint64_t>(width) * depth + 31) / 32 * 4);
    const std::uint64_t bytes = static_cast<std::uint64_t>(bytesPerLine) * static_cast<std::uint64_t>(height);
    // Indexed formats need a colour table that QImage sets up only for its own memory.
    if (depth < 8 || bytes < kLargeImageBytes || bytes > std::numeric_limits<std::size_t>::max() / 2)
        return QImage(width, height, format);

    PixelMemory* memory = MapPixelMemory(static_cast<std::size_t>(bytes));
    if (!memory)
        return QImage(width, height, format);
    QImage image(memory->pixels, width, height, bytesPerLine, format, UnmapPixelMemory, memory);
    if (image.isNull()) {
        UnmapPixelMemory(memory);
        return QImage(width, height, format);
    }
    return image;
}

}  // namespace zim
