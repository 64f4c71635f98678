#pragma once
// Wallpaper-sized images in pixel memory mapped at once (pixel_memory.h): a run of the display
// program spent more time in the page faults of images allocated page by page than in decoding
// and encoding its pictures.

#include <QImage>

namespace zim {

// Like QImage(width, height, format): the same size, format and line length, the pixels not
// initialised. A null image when the memory cannot be had.
QImage NewLargeImage(int width, int height, QImage::Format format);

}  // namespace zim
