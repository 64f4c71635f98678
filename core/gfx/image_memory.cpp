#include "core/gfx/image_memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <limits>
#include <new>

namespace zim {

namespace {

// Below this an image is left to QImage's own allocation.
constexpr std::size_t kLargeImageBytes = std::size_t{1} << 20;
constexpr std::size_t kHugePage = std::size_t{2} << 20;

struct Mapping {
    void* start = nullptr;
    std::size_t length = 0;
    // At a huge-page boundary inside the mapping.
    unsigned char* pixels = nullptr;
};

// `bytes` of memory, not initialised, its pages already there; nullptr when it cannot be had.
Mapping* MapPixels(std::size_t bytes) {
    // One huge page more than needed, so that the pixels can start on a huge-page boundary.
    const std::size_t length = bytes + kHugePage;
    void* start = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED)
        return nullptr;
    const auto address = reinterpret_cast<std::uintptr_t>(start);
    auto* pixels = reinterpret_cast<unsigned char*>((address + kHugePage - 1) & ~(kHugePage - 1));
    // Both are requests: where the system refuses them, pages come on first touch as usual.
#ifdef MADV_HUGEPAGE
    ::madvise(pixels, bytes, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
    ::madvise(pixels, bytes, MADV_POPULATE_WRITE);
#endif
    auto* mapping = new (std::nothrow) Mapping{start, length, pixels};
    if (!mapping)
        ::munmap(start, length);
    return mapping;
}

// A QImage cleanup function.
void UnmapPixels(void* memory) {
    auto* mapping = static_cast<Mapping*>(memory);
    ::munmap(mapping->start, mapping->length);
    delete mapping;
}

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

    Mapping* mapping = MapPixels(static_cast<std::size_t>(bytes));
    if (!mapping)
        return QImage(width, height, format);
    QImage image(mapping->pixels, width, height, bytesPerLine, format, UnmapPixels, mapping);
    if (image.isNull()) {
        UnmapPixels(mapping);
        return QImage(width, height, format);
    }
    return image;
}

}  // namespace zim
