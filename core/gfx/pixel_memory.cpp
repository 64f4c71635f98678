#include "core/gfx/pixel_memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace zim {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

PixelMemory* MapPixelMemory(std::size_t bytes, bool shared) {
    if (bytes == 0 || bytes > SIZE_MAX / 2)
        return nullptr;
    // One huge page more than needed, so that the pixels can start on a huge-page boundary.
    const std::size_t length = bytes + kHugePage;
    void* start = ::mmap(nullptr, length, PROT_READ | PROT_WRITE,
                         (shared ? MAP_SHARED : MAP_PRIVATE) | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED)
        return nullptr;
    const auto address = reinterpret_cast<std::uintptr_t>(start);
    auto* pixels = reinterpret_cast<unsigned char*>((address + kHugePage - 1) & ~(kHugePage - 1));
    // Both are requests: where the system refuses them, pages come on first touch as usual.
#ifdef MADV_HUGEPAGE
    ::madvise(pixels, bytes, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
    if (!shared)
        ::madvise(pixels, bytes, MADV_POPULATE_WRITE);
#endif
    auto* memory = new (std::nothrow) PixelMemory{start, length, pixels, bytes};
    if (!memory)
        ::munmap(start, length);
    return memory;
}

void UnmapPixelMemory(void* memory) {
    auto* mapping = static_cast<PixelMemory*>(memory);
    if (!mapping)
        return;
    ::munmap(mapping->start, mapping->length);
    delete mapping;
}

}  // namespace zim
