// Pictures as files: loading by extension with its message, the writers' file handling and
// PictureBounds.

#include "core/gfx/pictures.h"
#include "gfx/picture_builders.h"
#include "platform/messages.h"
#include "support/gui_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace zim {
namespace {

namespace fs = std::filesystem;

using namespace test;

// ---------------------------------------------------------------------------------------
// LoadPicture

TEST_F(PicturesTest, ExtensionChoosesTheDecoderWhateverItsCase) {
    // Valid bytes of each format are captured once, then written again under names whose
    // extensions differ only in letter case, or that name a different format than the bytes hold.
    const std::string png = readFile(WriteValidPng("a.png"));
    const std::string jpeg = readFile(WriteValidJpeg("a.jpg"));
    const std::string bmp = readFile(WriteValidBmp("a.bmp"));
    // bytes refers to the strings above, so those must outlive cases; each case notes whether
    // LoadPicture should accept it.
    struct Case {
        const char* name;
        const std::string& bytes;
        bool loads;
    };
    // The last three rows put one format's bytes behind another format's extension and must fail,
    // so the extension, not the content, picks the decoder.
    const Case cases[] = {
        {"x.png", png, true},    {"x.PNG", png, true},   {"x.Png", png, true},    {"x.Bmp", bmp, true},
        {"x.BMP", bmp, true},    {"x.jpeg", jpeg, true}, {"x.JPG", jpeg, true},   {"x.jfif", jpeg, true},
        {"x2.jpeg", bmp, false}, {"x2.bmp", png, false}, {"x2.png", jpeg, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = root() + c.name;
        writeFile(path, c.bytes);
        // Messages are cleared for each case, so the counts below only see this one load.
        presenter.messages.clear();
        QImage image;
        if (c.loads) {
            EXPECT_NO_THROW(LoadPicture(image, path));
            EXPECT_FALSE(image.isNull());
            EXPECT_TRUE(presenter.messages.empty());
        } else {
            EXPECT_THROW(LoadPicture(image, path), std::runtime_error);
            // A refused load shows exactly one message, while a successful one shows none.
            EXPECT_EQ(presenter.messages.size(), 1u);
        }
    }
}

TEST_F(PicturesTest, BrokenPicturesShowTheMessageAndFail) {
    const std::string png = readFile(WriteValidPng("ok.png"));
    const std::string jpeg = readFile(WriteValidJpeg("ok.jpg"));
    const std::string bmp = ToString(BuildBmp({.name = "big", .width = 40, .height = 40}));
    std::string pngBadCrc = png;
    const std::size_t idat = pngBadCrc.find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    // Flipping bits past the IDAT tag leaves the bytes out of step with the chunk's stored
    // checksum, while the header stays intact.
    pngBadCrc[idat + 20] ^= 0x55;
    // Run-length encoding is read (see test_bmp), JPEG inside a bitmap is not, nor run
    // lengths of the wrong depth.
    std::string bmpJpeg = ToString(BuildBmp({.name = "jpeg_inside", .bits = 8}));
    // Byte 30 is the low byte of the compression field in the bitmap info header.
    bmpJpeg[30] = 4;  // BI_JPEG
    std::string bmpRle24 = ToString(BuildBmp({.name = "rle24", .bits = 24}));
    // Compression 1 on a 24-bit bitmap gives run lengths of the wrong depth for its pixels.
    bmpRle24[30] = 1;  // BI_RLE8

    struct Case {
        const char* name;
        std::string bytes;
        const char* type;
        const char* what;  // exact failure text, or nullptr
    };
    // Only jpeg_inside.png pins the exact failure text; the other cases only need a non-empty one.
    // The type is the file's own extension in capitals with its dot: headless.jpeg expects ".JPEG"
    // where truncated.jpg expects ".JPG", and a name without an extension gives "".
    const Case cases[] = {
        {"truncated.png", png.substr(0, png.size() / 2), ".PNG", nullptr},
        {"damaged.png", pngBadCrc, ".PNG", nullptr},
        {"jpeg_inside.png", jpeg, ".PNG", "Is not a valid PNG !"},
        {"half_signature.png", "\x89PNG\r\n\x1a\x0bxxxxxxxxxxxxxxxx", ".PNG", nullptr},
        {"truncated.jpg", jpeg.substr(0, jpeg.size() / 2), ".JPG", nullptr},
        {"headless.jpeg", jpeg.substr(0, 300), ".JPEG", nullptr},
        {"empty.jpg", "", ".JPG", nullptr},
        {"animation.gif", "GIF89a\x01\x02\x03\x04", ".GIF", nullptr},
        {"noextension", jpeg.substr(0, 100), "", nullptr},
        {"truncated.bmp", bmp.substr(0, bmp.size() - 10), ".BMP", nullptr},
        {"jpeg_compressed.bmp", bmpJpeg, ".BMP", nullptr},
        {"rle8_of_24_bits.bmp", bmpRle24, ".BMP", nullptr},
        {"png_inside.bmp", png, ".BMP", nullptr},
        {"header_only.bmp", bmp.substr(0, 20), ".BMP", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = root() + "broken/" + c.name;
        writeFile(path, c.bytes);
        presenter.messages.clear();
        QImage image;
        try {
            LoadPicture(image, path);
            // Reached only if LoadPicture returned, which counts as a test failure.
            ADD_FAILURE() << "no failure";
        } catch (const std::runtime_error& e) {
            if (c.what) {
                EXPECT_STREQ(e.what(), c.what);
            }
            EXPECT_GT(std::string(e.what()).size(), 0u);
        }
        // Whatever the cause, each failed load shows a single Information message built from the
        // path and the type.
        ASSERT_EQ(presenter.messages.size(), 1u);
        EXPECT_EQ(presenter.messages[0].kind, MessageKind::Information);
        EXPECT_EQ(presenter.messages[0].text, InfoText(path, c.type));
    }
}

// PNG chunk checksum (CRC-32, as in zlib).
std::uint32_t Crc32(const std::string& bytes) {
    // The register starts with all bits set, and the final inversion on return is part of CRC-32.
    std::uint32_t crc = 0xFFFFFFFF;
    for (unsigned char c : bytes) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) {
            // 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the
            // polynomial is XORed in only for a set bit, without a branch.
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
        }
    }
    return ~crc;
}

// Writes the low `bytes` bytes of v into s at `at`, most significant first, overwriting in place;
// for example v = 100000 (0x186A0) with bytes = 4 gives 00 01 86 A0. The caller must make sure at
// + bytes fits in s.
void PutBigEndian(std::string& s, std::size_t at, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        s[at + i] = static_cast<char>(v >> (8 * (bytes - 1 - i)));
    }
}

TEST_F(PicturesTest, OversizedPicturesFailBeforeTheirMemoryIsTaken) {
    std::string png = readFile(WriteValidPng("ok.png"));
    const std::size_t ihdr = png.find("IHDR");
    ASSERT_NE(ihdr, std::string::npos);
    // In the PNG header chunk, the width starts 4 bytes after the tag and the height 8 bytes after
    // it.
    PutBigEndian(png, ihdr + 4, 100000, 4);
    PutBigEndian(png, ihdr + 8, 100000, 4);
    // The chunk checksum covers the 4-byte tag plus 13 data bytes, 17 in all, and follows directly
    // after them. Recomputing it means the file is refused only because of its size.
    PutBigEndian(png, ihdr + 17, Crc32(png.substr(ihdr, 17)), 4);

    std::string jpeg = readFile(WriteValidJpeg("ok.jpg"));
    // After the baseline frame marker come a 2-byte length and a 1-byte precision. That puts the
    // height at offset 5 and the width at offset 7.
    const std::size_t sof = jpeg.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    PutBigEndian(jpeg, sof + 5, 60000, 2);
    PutBigEndian(jpeg, sof + 7, 60000, 2);

    std::string bmp = ToString(BuildBmp({.name = "bmp", .bits = 1}));
    std::string bmpHuge = bmp;
    // Bytes 18 to 21 hold the little-endian width and 22 to 25 the height: 0x10000000 = 268435456
    // wide and 3 high, the numbers in the third message.
    bmpHuge[18] = bmpHuge[19] = bmpHuge[20] = 0;
    bmpHuge[21] = 0x10;  // 0x10000000 wide
    bmpHuge[22] = 3;
    bmpHuge[23] = bmpHuge[24] = bmpHuge[25] = 0;

    const std::pair<std::string, std::string> cases[] = {
        {"huge.png", png}, {"huge.jpg", jpeg}, {"huge.bmp", bmpHuge}};
    // The size check must name the claimed width × height exactly, in that order.
    const std::string expected[] = {"Das Bild ist mit 100000 × 100000 Punkten zu groß.",
                                    "Das Bild ist mit 60000 × 60000 Punkten zu groß.",
                                    "Das Bild ist mit 268435456 × 3 Punkten zu groß."};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].first);
        const std::string path = root() + cases[i].first;
        writeFile(path, cases[i].second);
        QImage image;
        try {
            LoadPicture(image, path);
            ADD_FAILURE() << "no failure";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), expected[i]);
        }
    }
    // The size itself is still readable.
    QRect rect;
    // PictureBounds reads only the header, so the size is still reported for a picture that
    // LoadPicture refuses.
    PictureBounds(root() + "huge.png", rect);
    EXPECT_EQ(rect, QRect(0, 0, 100000, 100000));
}

TEST_F(PicturesTest, MissingFileFailsWithTheMessage) {
    const std::pair<const char*, const char*> cases[] = {
        {"fehlt.jpg", ".JPG"}, {"fehlt.png", ".PNG"}, {"fehlt.bmp", ".BMP"}};
    // A missing file also yields one message whose type comes from the name's extension.
    for (const auto& [name, type] : cases) {
        SCOPED_TRACE(name);
        presenter.messages.clear();
        const std::string path = root() + name;
        QImage image;
        EXPECT_THROW(LoadPicture(image, path), std::runtime_error);
        ASSERT_EQ(presenter.messages.size(), 1u);
        EXPECT_EQ(presenter.messages[0].text, InfoText(path, type));
    }
}

// ---------------------------------------------------------------------------------------
// Writing

TEST_F(PicturesTest, WritingIntoAMissingFolderFailsAndLeavesNothing) {
    // Each writer is wrapped in a lambda, so both formats share the same loop.
    const std::vector<std::pair<std::string, std::function<void(const std::string&)>>> writers = {
        {"bild.bmp", [](const std::string& p) { WriteBmp(Blocks(8, 8), p); }},
        {"bild.jpg", [](const std::string& p) { WriteJpeg(Blocks(8, 8), p); }},
    };
    for (const auto& [name, write] : writers) {
        SCOPED_TRACE(name);
        const std::string path = root() + "fehlt/" + name;
        try {
            write(path);
            ADD_FAILURE() << "no failure";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(
                std::string(e.what()),
                "Die Datei " + path + " kann nicht geschrieben werden. Ursache: Ordner nicht vorhanden.");
        }
        // A failed write must not create the missing folder along the way.
        EXPECT_FALSE(fs::exists(root() + "fehlt"));
    }
}

// A full disk is named as the cause, and the old wallpaper stays whole.
TEST_F(PicturesTest, AFullDiskIsNamedAsTheCause) {
    const std::string full = root() + "voll/";
    fs::create_directories(full);
    // RunOnSmallDisk returns no report when it cannot set up the small disk; the test is then
    // skipped.
    const std::optional<std::string> report = test::RunOnSmallDisk(full, "16k", [&] {
        std::string messages;
        for (const char* name : {"zimWandblatt.bmp", "zimWandblatt.jpg"}) {
            const std::string path = full + name;
            // An old file holds "alt" before each write, so the report can show what is left after
            // the failure.
            test::TempHome::writeFile(path, "alt");
            try {
                if (std::string(name).ends_with(".bmp"))
                    WriteBmp(Noise(200, 100), path);
                else
                    WriteJpeg(Noise(200, 100), path);
                messages += "geschrieben\n";
            } catch (const std::runtime_error& e) {
                // The file's content is appended after the error text; "alt" in the expected
                // report shows the old file was kept whole.
                messages += std::string(e.what()) + " " + test::TempHome::readFile(path) + "\n";
            }
        }
        return messages;
    });
    if (!report)
        GTEST_SKIP() << "no mount namespace for the full disk";
    // Both formats must fail for lack of space, and each must still hold "alt" afterwards.
    const std::string cause =
        " kann nicht geschrieben werden. Ursache: kein Platz mehr auf dem Datenträger. alt\n";
    EXPECT_EQ(*report, "Die Datei " + full + "zimWandblatt.bmp" + cause + "Die Datei " + full +
                           "zimWandblatt.jpg" + cause);
}

TEST_F(PicturesTest, FailedWriteKeepsTheOldFileWhole) {
    const std::vector<std::pair<std::string, std::function<void(const std::string&)>>> writers = {
        {"bild.bmp", [](const std::string& p) { WriteBmp(Noise(100, 100), p); }},
        {"bild.jpg", [](const std::string& p) { WriteJpeg(Noise(100, 100), p); }},
        {"leer.bmp", [](const std::string& p) { WriteBmp(QImage(), p); }},
        {"leer.jpg", [](const std::string& p) { WriteJpeg(QImage(), p); }},
    };
    const std::string old = "altes Bild, ganz";
    for (const auto& [name, write] : writers) {
        SCOPED_TRACE(name);
        // Each writer gets its own folder, so the listing below sees only that writer's files.
        const std::string folder = root() + "out_" + name + "/";
        const std::string path = folder + name;
        writeFile(path, old);

        // A file size limit makes the write fail halfway, even for root.
        rlimit saved{};
        // The current limit is saved, so it can be restored right after the write and before
        // anything else is read.
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit small = saved;
        small.rlim_cur = 2048;
        // By POSIX, going past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default.
        // Ignoring it turns the overflow into a failed write instead.
        auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        bool failed = false;
        try {
            write(path);
        } catch (const std::runtime_error&) {
            failed = true;
        }
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);

        EXPECT_TRUE(failed);
        // The old content must survive a write that failed partway through.
        EXPECT_EQ(readFile(path), old);
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(folder)) {
            left.push_back(entry.path().filename().string());
        }
        // Only the target file may remain in the folder, so no partial or temporary output is
        // left.
        EXPECT_EQ(left, std::vector<std::string>{name}) << "temporary files left behind";
    }
}

TEST_F(PicturesTest, OverwriteReplacesTheWholeFileAndKeepsItsMode) {
    const std::string folder = root() + "out/";
    const std::string bmp = folder + "zimWandblatt.bmp";
    fs::create_directories(folder);
    WriteBmp(Noise(50, 50), bmp);
    // The mode is set to owner read and write plus group read before overwriting, and it must
    // still be the same afterwards.
    fs::permissions(bmp, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    WriteBmp(Blocks(2, 2), bmp);
    // 54 bytes of headers plus 8 bytes for each of the two rows; if the earlier 50 x 50 file had
    // only been partly overwritten, it would be larger.
    EXPECT_EQ(fs::file_size(bmp), 54u + 2 * 8);
    EXPECT_EQ(fs::status(bmp).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    const std::string jpg = folder + "zimWandblatt.jpg";
    WriteJpeg(Noise(200, 200), jpg);
    const auto bigSize = fs::file_size(jpg);
    WriteJpeg(Blocks(16, 16), jpg);
    // Replacing a large JPEG with a small one must shrink the file, and the result must still
    // decode with no warnings.
    EXPECT_LT(fs::file_size(jpg), bigSize);
    EXPECT_TRUE(ReadJpegFacts(jpg).decoded);
    EXPECT_EQ(ReadJpegFacts(jpg).warnings, 0);

    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder)) {
        left.push_back(entry.path().filename().string());
    }
    // directory_iterator gives no fixed order, so the names are sorted before comparing.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"zimWandblatt.bmp", "zimWandblatt.jpg"}));
}

// ---------------------------------------------------------------------------------------
// PictureBounds

TEST_F(PicturesTest, PictureBoundsReadsTheSizeOfEachKind) {
    PngSpec png = PngCases().front();
    png.width = 7;
    png.height = 4;
    WritePng(root() + "bild.PNG", png);
    WriteJpeg(Blocks(33, 17), root() + "bild.jpeg");
    writeFile(root() + "bild.bmp", ToString(BuildBmp({.name = "b", .width = 9, .height = 6})));
    // A top-down bitmap must report the same positive size as the bottom-up one.
    writeFile(root() + "oben.Bmp",
              ToString(BuildBmp({.name = "t", .topDown = true, .width = 9, .height = 6})));
    // headerSize 12 builds a bitmap with the 12-byte core header, whose size fields are laid out
    // differently.
    writeFile(root() + "core.bmp",
              ToString(BuildBmp({.name = "c", .headerSize = 12, .width = 3, .height = 2})));

    struct Case {
        const char* name;
        QRect expected;
    };
    // fehlt.jpg does not exist. Since the loop sets no throw expectation, PictureBounds must
    // return without throwing and leave this sentinel rectangle as it was.
    const QRect untouched(1, 2, 3, 4);
    for (const Case& c : {Case{"bild.PNG", QRect(0, 0, 7, 4)}, Case{"bild.jpeg", QRect(0, 0, 33, 17)},
                          Case{"bild.bmp", QRect(0, 0, 9, 6)}, Case{"oben.Bmp", QRect(0, 0, 9, 6)},
                          Case{"core.bmp", QRect(0, 0, 3, 2)}, Case{"fehlt.jpg", untouched}}) {
        SCOPED_TRACE(c.name);
        QRect rect = untouched;
        PictureBounds(root() + c.name, rect);
        EXPECT_EQ(rect, c.expected);
    }
}

TEST_F(PicturesTest, PictureBoundsOfABrokenFileFailsAndKeepsTheRect) {
    writeFile(root() + "kaputt.jpg", "kein Bild");
    writeFile(root() + "kaputt.png", "kein Bild");
    // Begins with BM, the bitmap signature, so only the bytes that follow are wrong.
    writeFile(root() + "kaputt.bmp", "BMkein Bild");
    for (const char* name : {"kaputt.jpg", "kaputt.png", "kaputt.bmp"}) {
        SCOPED_TRACE(name);
        QRect rect(1, 2, 3, 4);
        // Unlike a missing file, an unreadable one throws, and the rectangle still keeps its old
        // value.
        EXPECT_THROW(PictureBounds(root() + name, rect), std::runtime_error);
        EXPECT_EQ(rect, QRect(1, 2, 3, 4));
    }
}

}  // namespace
}  // namespace zim
