// A day picture as the painter and the thumbnails ask for it: the first two bytes give the
// cell (1 to 256 points a side), the third the kind of file (PNG, JPEG or bitmap), the rest is
// the file. Whatever the header claims, the picture must come no larger than it is and less
// than twice the cell in each direction; a failure thrown is no finding.

#include <QImage>
#include <QSize>

#include <cstdint>
#include <exception>

#include "core/gfx/pictures.h"
#include "fuzz_input_file.h"

namespace {

zim::fuzz::InputFile png(".png");
zim::fuzz::InputFile jpeg(".jpg");
zim::fuzz::InputFile bmp(".bmp");

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zim;
    if (size < 3)
        return 0;
    const QSize cell(1 + data[0], 1 + data[1]);
    zim::fuzz::InputFile* const kinds[] = {&png, &jpeg, &bmp};
    const std::string& file = kinds[data[2] % 3]->write(data + 3, size - 3);
    PictureRequest request;
    request.atLeast = cell;
    try {
        const PicturePart part = DecodePicture(file, request);
        const QSize got = part.image.size();
        if (!part.image.isNull()) {
            zim::fuzz::Check(
                got.width() <= part.pictureSize.width() && got.height() <= part.pictureSize.height(),
                "a day picture larger than the picture");
            zim::fuzz::Check(got.width() < 2 * cell.width(), "a day picture twice as wide as its cell");
            zim::fuzz::Check(got.height() < 2 * cell.height(), "a day picture twice as high as its cell");
        }
    } catch (const std::exception&) {
    }
    return 0;
}
