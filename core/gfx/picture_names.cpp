/*
 * Maps a picture file name to its decoder by its extension, with the letters a–z raised before the
 * compare; e.g. "Foto.Png" gives Png, and a name without an extension gives Jpeg.
 */
#include "core/gfx/picture_names.h"

#include <filesystem>

namespace zim {

PictureKind PictureKindOf(const std::string& file) {
    std::string ext = std::filesystem::path(file).extension().string();
    for (char& c : ext) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    if (ext == ".BMP")
        return PictureKind::Bmp;
    if (ext == ".PNG")
        return PictureKind::Png;
    return PictureKind::Jpeg;
}

}  // namespace zim
