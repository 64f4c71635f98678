#pragma once
// The picture of the X root window, set in this process through xcb, as xsetroot, Esetroot and
// feh set it: a pixmap of the screen's size as the root's background, kept after we disconnect,
// named by the _XROOTPMAP_ID and ESETROOT_PMAP_ID properties that compositors and transparent
// terminals read; the pixmap set before is freed. Private to the wallpaper layer.

#include <cstdint>

namespace zim {

// Pixels as 32-bit values 0xAARRGGBB (alpha ignored), row after row.
struct RootPicture {
    int width = 0;
    int height = 0;
    int bytesPerLine = 0;
    const std::uint32_t* pixels = nullptr;
};

// Shows the picture centred on black, or tiled from the top left corner, on the display named
// by DISPLAY. False when no X server answers, its root is not a true-colour visual of 24 or
// 32 bits, or a request fails; the root is then left as it was.
bool SetRootWindowPicture(const RootPicture& picture, bool tile);

}  // namespace zim
