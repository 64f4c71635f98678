// A picture file of the kind chosen by ZIM_FUZZ_EXTENSION (".png", ".jpg", ".bmp"), decoded as
// the programs decode them: its header for the size, the part a wallpaper shows, and a day
// picture scaled down. Failures are thrown as exceptions and are no finding; crashes, sanitizer
// reports and allocations beyond the fuzzer's limit are.

#include <QRect>
#include <QSize>

#include <cstdint>
#include <exception>

#include "core/gfx/pictures.h"
#include "fuzz_input_file.h"

namespace {

zim::fuzz::InputFile input(ZIM_FUZZ_EXTENSION);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zim;
    const std::string& file = input.write(data, size);
    try {
        QRect bounds;
        PictureBounds(file, bounds);
    } catch (const std::exception&) {
    }
    PictureRequest wallpaper;
    wallpaper.region = QRect(0, 0, 1280, 800);
    wallpaper.allowTruncated = true;
    PictureRequest dayPicture;
    dayPicture.atLeast = QSize(80, 60);
    for (const PictureRequest& request : {wallpaper, dayPicture}) {
        try {
            (void)DecodePicture(file, request);
        } catch (const std::exception&) {
        }
    }
    return 0;
}
