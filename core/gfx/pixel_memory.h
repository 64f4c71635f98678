#pragma once
// Memory for wallpaper-sized pixel buffers, free of Qt. A fresh buffer of 1920 x 1080 RGB32
// pixels is 8 MB that the kernel hands out one 4 KB page at a time, on the first touch of
// each; here it is mapped at once, with transparent huge pages where the system allows them.

#include <cstddef>

namespace zim {

// The largest picture the decoders make and the largest wallpaper: 2^28 pixels, no side
// longer than a JPEG side may be.
inline constexpr long long kMaxPicturePixels = 1LL << 28;
inline constexpr int kMaxPictureSide = 65500;

struct PixelMemory {
    void* start = nullptr;
    std::size_t length = 0;
    // At a huge-page boundary inside the mapping, `bytes` of them.
    unsigned char* pixels = nullptr;
    std::size_t bytes = 0;
};

// `bytes` of pixel memory, not initialised; nullptr when it cannot be had. Shared memory stays
// shared with child processes started afterwards, and its pages come on first touch.
PixelMemory* MapPixelMemory(std::size_t bytes, bool shared = false);
// Frees memory of MapPixelMemory; takes a PixelMemory* (the signature of a QImage cleanup).
void UnmapPixelMemory(void* memory);

}  // namespace zim
