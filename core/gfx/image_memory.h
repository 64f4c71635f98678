#pragma once
// Memory for wallpaper-sized images. A fresh QImage of 1920 x 1080 pixels is 8 MB that the
// kernel hands out one 4 KB page at a time, on the first touch of each; a run of the display
// program touches three such images and spent more time in those page faults than in decoding
// and encoding its pictures. Large images here are mapped at once, with transparent huge pages
// where the system allows them.

#include <QImage>

namespace zim {

// Like QImage(width, height, format): the same size, format and line length, the pixels not
// initialised. A null image when the memory cannot be had.
QImage NewLargeImage(int width, int height, QImage::Format format);

}  // namespace zim
