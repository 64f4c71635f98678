// PNG decoding with libpng, against files written by libpng itself.

#include "core/gfx/pictures.h"
#include "gfx/picture_builders.h"
#include "support/gui_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace zim {
namespace {

using namespace test;

// Each PngCases entry is written by libpng to a file of its own name and loaded with the third
// argument true into an image that starts at 3 × 3. The result must take the spec's size and RGB32
// format, with every pixel within 1 of spec.expected. Across all cases the presenter must have
// gathered no message.
TEST_F(PicturesTest, PngVariantsDecodeToOpaqueRgb) {
    for (const PngSpec& spec : PngCases()) {
        SCOPED_TRACE(spec.name);
        const std::string path = root() + spec.name + ".png";
        WritePng(path, spec);
        QImage image(3, 3, QImage::Format_RGB32);
        ASSERT_TRUE(LoadPng(image, path, true));
        ASSERT_EQ(image.format(), QImage::Format_RGB32);
        ASSERT_EQ(image.size(), QSize(spec.width, spec.height));
        for (int y = 0; y < spec.height; ++y) {
            for (int x = 0; x < spec.width; ++x) {
                EXPECT_TRUE(Near(image.pixel(x, y), spec.expected(x, y), 1)) << "at " << x << "," << y;
            }
        }
    }
    EXPECT_TRUE(presenter.messages.empty());
}

// With the third argument false, a palette or grey picture keeps its own format instead of being
// widened, while an RGB picture still comes out as RGB32. QImage::pixel maps indexed and grey
// pixels to QRgb, so the same expected colours serve all four formats.
TEST_F(PicturesTest, PngWithoutRgbKeepsPaletteAndGrey) {
    struct Case {
        const char* name;
        QImage::Format format;
    };
    for (const Case& c : {Case{"palette4", QImage::Format_Indexed8}, Case{"grey2", QImage::Format_Grayscale8},
                          Case{"grey_alpha8_with_background", QImage::Format_Grayscale8},
                          Case{"rgb8", QImage::Format_RGB32}}) {
        SCOPED_TRACE(c.name);
        // The spec is looked up by name. The ASSERT below stops the case when PngCases has no
        // entry of that name, before spec is dereferenced.
        auto cases = PngCases();
        auto spec =
            std::find_if(cases.begin(), cases.end(), [&](const PngSpec& s) { return s.name == c.name; });
        ASSERT_NE(spec, cases.end());
        const std::string path = root() + spec->name + ".png";
        WritePng(path, *spec);
        QImage image;
        ASSERT_TRUE(LoadPng(image, path, false));
        EXPECT_EQ(image.format(), c.format);
        for (int y = 0; y < spec->height; ++y) {
            for (int x = 0; x < spec->width; ++x) {
                EXPECT_TRUE(Near(image.pixel(x, y), spec->expected(x, y), 1)) << "at " << x << "," << y;
            }
        }
    }
}

TEST_F(PicturesTest, NonPngWithPngExtensionIsNotAValidPng) {
    const std::string jpeg = WriteValidJpeg("photo.jpg");
    // Three files that are no PNG: a JPEG's bytes, an empty file and a three-byte file. Each must
    // raise std::runtime_error with exactly the text below.
    for (const std::string& bytes : {readFile(jpeg), std::string(), std::string("\x89PN")}) {
        const std::string path = root() + "fake.png";
        writeFile(path, bytes);
        QImage image(4, 4, QImage::Format_RGB32);
        try {
            LoadPng(image, path, true);
            ADD_FAILURE() << "no failure for " << bytes.size() << " bytes";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Is not a valid PNG !");
        }
        // The image had 4 × 4 points before the call, so a null image shows that the load cleared
        // it even though it then failed.
        EXPECT_TRUE(image.isNull()) << "the image is emptied first";
    }
}

TEST_F(PicturesTest, PngPartsKeepOnlyTheRowsAndColumnsAskedFor) {
    for (const PngSpec& base : PngCases()) {
        SCOPED_TRACE(base.name);
        for (const bool interlaced : {false, true}) {
            SCOPED_TRACE(interlaced ? "interlaced" : "not interlaced");
            // The cases are made for 5 x 3 pixels: their pattern repeats over the larger picture.
            PngSpec spec = base;
            spec.width = 23;
            spec.height = 17;
            spec.interlaced = interlaced;
            // The lambdas capture base by reference; base stays alive for the whole iteration in
            // which spec is written and checked.
            spec.samples = [&base](int x, int y) { return base.samples(x % 5, y % 3); };
            spec.expected = [&base](int x, int y) { return base.expected(x % 5, y % 3); };
            const std::string path = root() + spec.name + (interlaced ? "_i.png" : ".png");
            WritePng(path, spec);

            PictureRequest request;
            // The region of 11 × 9 from (5, 3) ends at column 15 and row 11, inside 23 × 17. The
            // part keeps the full picture size and the region's origin, and part pixel (x, y)
            // shows picture pixel (x + 5, y + 3).
            request.region = QRect(5, 3, 11, 9);
            PicturePart part = DecodePicture(path, request);
            EXPECT_EQ(part.pictureSize, QSize(23, 17));
            EXPECT_EQ(part.origin, QPoint(5, 3));
            ASSERT_EQ(part.image.size(), QSize(11, 9));
            for (int y = 0; y < 9; ++y) {
                for (int x = 0; x < 11; ++x) {
                    EXPECT_TRUE(Near(part.image.pixel(x, y), spec.expected(x + 5, y + 3), 1))
                        << x << "," << y;
                }
            }

            // Every third pixel keeps at least 7 x 5.
            PictureRequest small;
            // With a step of 3, the 23 columns give columns 0, 3, … 21, that is 8, and the 17 rows
            // give rows 0 to 15, that is 6. A step of 4 would give only 6 columns, fewer than the
            // 7 asked for. Part pixel (x, y) shows picture pixel (3x, 3y).
            small.atLeast = QSize(7, 5);
            part = DecodePicture(path, small);
            ASSERT_EQ(part.image.size(), QSize(8, 6));
            for (int y = 0; y < 6; ++y) {
                for (int x = 0; x < 8; ++x) {
                    EXPECT_TRUE(Near(part.image.pixel(x, y), spec.expected(3 * x, 3 * y), 1))
                        << x << "," << y;
                }
            }
        }
    }
}

TEST_F(PicturesTest, PngsMuchShorterThanTheirClaimedSizeAreRefused) {
    // The header of a valid small PNG is changed to claim 16384 × 16384 points, while the file
    // keeps its short length.
    const std::string bytes = WithClaimedPngSize(readFile(WriteValidPng("ok.png")), 16384, 16384);
    const std::string path = root() + "huge.png";
    writeFile(path, bytes);
    // Both a whole-picture decode and a 1920 × 1080 region are refused, and the message names the
    // file's actual byte count.
    for (const bool region : {false, true}) {
        PictureRequest request;
        if (region)
            request.region = QRect(0, 0, 1920, 1080);
        try {
            DecodePicture(path, request);
            ADD_FAILURE() << "no failure";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "Die Datei ist mit " + std::to_string(bytes.size()) +
                                                 " Bytes zu kurz für ein Bild von 16384 × 16384 Punkten.");
        }
    }
}

}  // namespace
}  // namespace zim
