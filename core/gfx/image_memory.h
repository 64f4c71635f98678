#pragma once
// Wallpaper-sized images in memory mapped at once, with transparent huge pages where the system
// allows them: a fresh buffer of 1920 x 1080 RGB32 pixels is 8 MB that the kernel otherwise
// hands out one 4 KB page at a time, on the first touch of each, and a run of the display
// program spent more time in those page faults than in decoding and encoding its pictures.

#include <QImage>

namespace zim {

// Like QImage(width, height, format): the same size, format and line length, the pixels not
// initialised. A null image when the memory cannot be had.
QImage NewLargeImage(int width, int height, QImage::Format format);

}  // namespace zim
