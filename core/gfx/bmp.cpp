/*
 * Decodes Windows bitmap files into QImage parts and writes images as uncompressed 24-bit bitmaps.
 * ParseBmpHeaders turns the file and info headers into a BmpLayout (size, row order, bit depth,
 * compression, colour masks, palette and pixel offsets), which every later step reads. DecodeBmp
 * reads the whole file, loads the palette and fills only the points of the requested sample grid.
 * Uncompressed rows are addressed directly through the stride, while run-length data goes through
 * DecodeRle and a BmpTarget that maps stored positions to grid cells. BmpPictureSize reads only
 * the headers. WriteBmp builds the whole file in memory before writing it.
 */
#include "core/gfx/pictures.h"

#include "core/gfx/picture_codecs.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace zim {

using namespace picture_detail;

namespace {

// These are the only compression codes that pass ParseBmpHeaders; any other code throws there.
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;
constexpr std::uint32_t kBiBitfields = 3;
constexpr std::uint32_t kBiAlphaBitfields = 6;
constexpr std::size_t kFileHeaderSize = 14;
// A 14-byte file header plus the longest accepted info header gives 138 bytes, which is all
// BmpPictureSize reads.
constexpr std::size_t kLargestInfoHeader = 124;

// Values are little-endian. The caller must make sure the bytes up to at + 1 (U16) or at + 3 (U32)
// lie inside d.
std::uint32_t U16(const std::vector<std::uint8_t>& d, std::size_t at) {
    return d[at] | (d[at + 1] << 8);
}
std::uint32_t U32(const std::vector<std::uint8_t>& d, std::size_t at) {
    // The top byte is widened before the 24-bit shift, so a byte of 0x80 or more does not shift
    // into the sign bit of an int.
    return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (static_cast<std::uint32_t>(d[at + 3]) << 24);
}

struct BmpLayout {
    int width = 0;
    int height = 0;  // always positive
    bool topDown = false;
    int bits = 0;
    bool coreHeader = false;
    std::uint32_t compression = kBiRgb;
    // These are the red, green and blue masks, used only at 16 and 32 bits.
    std::uint32_t masks[3] = {};
    // The offsets count from the start of the file.
    std::size_t paletteOffset = 0;
    std::size_t paletteCount = 0;
    std::size_t pixelOffset = 0;
};

[[noreturn]] void BmpFail(const std::string& what) {
    throw std::runtime_error("Fehler in der BMP-Datei: " + what);
}

// Reads the file header and the info header; `data` may hold just these.
BmpLayout ParseBmpHeaders(const std::vector<std::uint8_t>& data) {
    // Reading the header size at offset 14 needs at least 18 bytes.
    if (data.size() < kFileHeaderSize + 4 || data[0] != 'B' || data[1] != 'M') {
        BmpFail("keine Windows-Bitmap");
    }
    BmpLayout l;
    l.pixelOffset = U32(data, 10);
    const std::uint32_t headerSize = U32(data, 14);
    if (headerSize != 12 && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 &&
        headerSize != 124) {
        BmpFail("unbekannter Kopf");
    }
    // The whole info header must be present before any of its fields is read.
    if (data.size() < kFileHeaderSize + headerSize) {
        BmpFail("die Datei ist unvollständig");
    }
    std::int64_t height = 0;
    if (headerSize == 12) {
        l.coreHeader = true;
        // The core header has unsigned 16-bit width and height, so it is never top-down. Its
        // compression stays RGB and its paletteCount stays 0, which means a full palette further
        // down.
        l.width = static_cast<int>(U16(data, 18));
        height = U16(data, 20);
        l.bits = static_cast<int>(U16(data, 24));
    } else {
        l.width = static_cast<std::int32_t>(U32(data, 18));
        // A negative signed height marks rows stored top-down.
        height = static_cast<std::int32_t>(U32(data, 22));
        l.bits = static_cast<int>(U16(data, 28));
        l.compression = U32(data, 30);
        l.paletteCount = U32(data, 46);
    }
    l.topDown = height < 0;
    // The 64-bit height keeps abs from overflowing. For example, -2147483648 becomes 2147483648,
    // which then fails the INT_MAX test.
    height = std::abs(height);
    if (l.width <= 0 || height <= 0 || height > std::numeric_limits<int>::max()) {
        BmpFail("ungültige Größe");
    }
    l.height = static_cast<int>(height);

    std::size_t afterHeader = kFileHeaderSize + headerSize;
    if (l.compression == kBiBitfields || l.compression == kBiAlphaBitfields) {
        if (l.bits != 16 && l.bits != 32) {
            BmpFail("ungültige Farbmasken");
        }
        // The masks sit at offset 40 of the info header, which is file byte 54, whether they lie
        // inside a longer header or right behind a 40-byte one.
        std::size_t maskAt = kFileHeaderSize + 40;
        if (headerSize == 40) {
            // The masks follow the short header.
            afterHeader += l.compression == kBiAlphaBitfields ? 16 : 12;
            // This check comes before the masks at bytes 54 to 65 are read.
            if (data.size() < afterHeader) {
                BmpFail("die Datei ist unvollständig");
            }
        }
        for (int i = 0; i < 3; ++i) {
            l.masks[i] = U32(data, maskAt + 4 * i);
        }
    } else if (l.compression == kBiRle8 || l.compression == kBiRle4) {
        // RLE8 needs 8 bits per point and RLE4 needs 4.
        if (l.bits != (l.compression == kBiRle8 ? 8 : 4)) {
            BmpFail("ungültige Lauflängenkodierung");
        }
    } else if (l.compression != kBiRgb) {
        BmpFail("diese Kompression wird nicht unterstützt");
    } else if (l.bits == 16) {
        // Without masks, 16 bits means 5-5-5 RGB and 32 bits means 8-8-8 with the top byte
        // ignored.
        l.masks[0] = 0x7C00;
        l.masks[1] = 0x03E0;
        l.masks[2] = 0x001F;
    } else if (l.bits == 32) {
        l.masks[0] = 0xFF0000;
        l.masks[1] = 0x00FF00;
        l.masks[2] = 0x0000FF;
    }

    switch (l.bits) {
        case 1:
        case 4:
        case 8: {
            const std::size_t full = std::size_t{1} << l.bits;
            // A count of 0 or one above 2, 16 or 256 means the full palette, so no index can go
            // past the 256-entry table DecodeBmp builds.
            if (l.paletteCount == 0 || l.paletteCount > full) {
                l.paletteCount = full;
            }
            // The palette follows the header and, with a 40-byte header, the masks.
            l.paletteOffset = afterHeader;
            break;
        }
        case 16:
        case 24:
        case 32:
            l.paletteCount = 0;
            break;
        default:
            BmpFail(std::to_string(l.bits) + " Bit pro Punkt werden nicht unterstützt");
    }
    return l;
}

std::size_t BmpStride(const BmpLayout& l) {
    // Rows are padded to 4 bytes. For example, width 5 at 24 bits gives (120 + 31) / 32 = 4 words,
    // which is 16 bytes.
    return ((static_cast<std::size_t>(l.width) * l.bits + 31) / 32) * 4;
}

// Reads the masked field and widens it to 8 bits.
int MaskedSample(std::uint32_t pixel, std::uint32_t mask) {
    // A channel without a mask reads as 0.
    if (mask == 0) {
        return 0;
    }
    int shift = 0;
    // The shift reaches the mask's lowest set bit.
    while (!(mask & (1u << shift))) {
        ++shift;
    }
    std::uint64_t max = mask >> shift;
    std::uint64_t value = (pixel & mask) >> shift;
    // The field is scaled from 0..max to 0..255, rounded. For mask 0x7C00, shift is 10 and max is
    // 31, so field 16 gives (4080 + 15) / 31 = 132. The 64-bit types hold a full 32-bit mask times
    // 255.
    return static_cast<int>((value * 255 + max / 2) / max);
}

std::vector<std::uint8_t> ReadFilePrefix(const std::string& file, std::size_t limit) {
    FilePtr f = OpenForReading(file);
    std::vector<std::uint8_t> data;
    std::uint8_t block[65536];
    // A short read without an error means end of file, so a file shorter than limit returns
    // everything it has.
    while (data.size() < limit) {
        std::size_t want = std::min(sizeof block, limit - data.size());
        std::size_t got = std::fread(block, 1, want, f.get());
        data.insert(data.end(), block, block + got);
        if (got < want) {
            if (std::ferror(f.get())) {
                throw std::runtime_error("Die Datei " + file + " kann nicht gelesen werden.");
            }
            break;
        }
    }
    return data;
}

// Places decoded pixels of the file into the image of a sample grid. File rows count from the
// first row stored; `Put` drops whatever lies outside the grid.
class BmpTarget {
public:
    BmpTarget(const BmpLayout& l, const SampleGrid& g, QImage& image) : l_(l), g_(g), image_(image) {}

    // The image row of a stored row, or -1 outside the grid.
    int ImageRow(std::int64_t fileRow) const {
        // Bottom-up files store the last picture row first. With height 100, stored row 0 is
        // picture row 99.
        const std::int64_t y = l_.topDown ? fileRow : l_.height - 1 - fileRow;
        return Index(y, g_.top, g_.height, g_.stepY);
    }
    int ImageColumn(std::int64_t x) const { return Index(x, g_.left, g_.width, g_.stepX); }
    void Put(int imageRow, std::int64_t x, QRgb colour) {
        const int column = ImageColumn(x);
        if (imageRow >= 0 && column >= 0) {
            reinterpret_cast<QRgb*>(image_.scanLine(imageRow))[column] = colour;
        }
    }

private:
    static int Index(std::int64_t v, int first, int count, int step) {
        // With first 10, step 3 and count 4, v = 16 gives 2, v = 17 is off the step, and v = 22
        // lies past count, so both give -1.
        if (v < first || (v - first) % step != 0) {
            return -1;
        }
        const std::int64_t i = (v - first) / step;
        return i < count ? static_cast<int>(i) : -1;
    }

    // These are references: the layout, grid and image must outlive the target.
    const BmpLayout& l_;
    const SampleGrid& g_;
    QImage& image_;
};

// Run-length data: pairs of count and colour, or an escape (0) followed by end of row (0), end
// of picture (1), a move right and down (2, dx, dy) or a run of n literal pixels (n >= 3,
// padded to 16 bits). Whatever runs past a row's end or the last row is dropped; data that
// ends without its end mark ends the picture there.
void DecodeRle(const std::vector<std::uint8_t>& data, const BmpLayout& l, const std::vector<QRgb>& palette,
               BmpTarget& target) {
    const bool four = l.compression == kBiRle4;
    std::size_t at = l.pixelOffset;
    std::int64_t x = 0;
    std::int64_t row = 0;
    const auto pixelOf = [&](std::uint8_t value, std::int64_t i) {
        // In RLE4 each byte holds two points, high nibble first. A run alternates the two colours,
        // and a literal takes byte i / 2.
        return four ? palette[(i % 2 == 0 ? value >> 4 : value) & 0xF] : palette[value];
    };
    // Each code needs two bytes. Decoding stops at the end of the data or after the last row.
    while (row < l.height && at + 1 < data.size()) {
        const std::uint8_t count = data[at];
        const std::uint8_t value = data[at + 1];
        at += 2;
        if (count > 0) {
            const int imageRow = target.ImageRow(row);
            // The x < width test drops the part of a run that reaches past the row's end.
            for (int i = 0; i < count && x < l.width; ++i, ++x) {
                target.Put(imageRow, x, pixelOf(value, i));
            }
            continue;
        }
        if (value == 0) {
            x = 0;
            ++row;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            // A move needs two more bytes, dx and dy.
            if (at + 1 >= data.size()) {
                break;
            }
            x += data[at];
            row += data[at + 1];
            at += 2;
        } else {
            // For example, an RLE4 literal of 5 points takes 3 bytes, and the step below pads that
            // to 4. An RLE8 literal of 3 takes 3 bytes, also padded to 4.
            const std::size_t bytes = four ? (value + 1) / 2 : value;
            if (at + bytes > data.size()) {
                break;
            }
            const int imageRow = target.ImageRow(row);
            for (int i = 0; i < value && x < l.width; ++i, ++x) {
                target.Put(imageRow, x, pixelOf(data[at + (four ? i / 2 : i)], i));
            }
            at += (bytes + 1) & ~std::size_t{1};
        }
    }
}

}  // namespace

PicturePart picture_detail::DecodeBmp(const std::string& file, const PictureRequest& request) {
    // With no limit, the whole file is read.
    const std::vector<std::uint8_t> data = ReadFilePrefix(file, std::numeric_limits<std::size_t>::max());
    const BmpLayout l = ParseBmpHeaders(data);
    PicturePart part;
    // The full picture size is reported even when the grid turns out empty.
    part.pictureSize = QSize(l.width, l.height);

    // All 256 entries start black, so indices at or past paletteCount resolve to black.
    std::vector<QRgb> palette(256, qRgb(0, 0, 0));
    // Core palette entries are 3 bytes (blue, green, red); the others add a fourth, unused byte.
    const std::size_t entrySize = l.coreHeader ? 3 : 4;
    if (l.paletteOffset + l.paletteCount * entrySize > data.size()) {
        BmpFail("die Datei ist unvollständig");
    }
    for (std::size_t i = 0; i < l.paletteCount; ++i) {
        const std::uint8_t* e = data.data() + l.paletteOffset + i * entrySize;
        palette[i] = qRgb(e[2], e[1], e[0]);
    }

    const SampleGrid grid = GridOf(request, l.width, l.height);
    // An empty grid yields a part with only the picture size and no image.
    if (grid.empty()) {
        return part;
    }
    CheckPictureSize(grid.width, grid.height);
    const bool rle = l.compression == kBiRle8 || l.compression == kBiRle4;
    const std::size_t stride = BmpStride(l);
    // DecodeRle bounds its own reads. Uncompressed data must hold height full rows after
    // pixelOffset, and the first test makes the subtraction valid.
    if (l.pixelOffset > data.size() ||
        (!rle && stride * static_cast<std::size_t>(l.height) > data.size() - l.pixelOffset)) {
        BmpFail("die Datei ist unvollständig");
    }
    QImage result = NewImage(grid.width, grid.height, QImage::Format_RGB32);
    BmpTarget target(l, grid, result);
    part.origin = QPoint(grid.left, grid.top);
    if (rle) {
        // Points the run-length data skips, through moves or an early end, keep palette colour 0.
        result.fill(palette[0]);
        DecodeRle(data, l, palette, target);
        part.image = std::move(result);
        return part;
    }
    for (int y = 0; y < grid.height; ++y) {
        // For example, with top 2 and step 3, grid row 1 is picture row 5.
        const int pictureRow = grid.top + y * grid.stepY;
        const int fileRow = l.topDown ? pictureRow : l.height - 1 - pictureRow;
        const std::uint8_t* in = data.data() + l.pixelOffset + static_cast<std::size_t>(fileRow) * stride;
        auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int column = 0; column < grid.width; ++column) {
            const int x = grid.left + column * grid.stepX;
            QRgb colour;
            switch (l.bits) {
                case 1:
                    // The most significant bit comes first. For x = 10 that is byte 1, shifted
                    // right by 5.
                    colour = palette[(in[x / 8] >> (7 - x % 8)) & 1];
                    break;
                case 4:
                    // Even x takes the high nibble.
                    colour = palette[(in[x / 2] >> (x % 2 ? 0 : 4)) & 0xF];
                    break;
                case 8:
                    colour = palette[in[x]];
                    break;
                case 24:
                    // Stored order is blue, green, red.
                    colour = qRgb(in[3 * x + 2], in[3 * x + 1], in[3 * x]);
                    break;
                default: {
                    std::uint32_t pixel = 0;
                    if (l.bits == 16) {
                        pixel = in[2 * x] | (in[2 * x + 1] << 8);
                    } else {
                        const std::uint8_t* p = in + 4 * static_cast<std::size_t>(x);
                        pixel = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
                    }
                    colour = qRgb(MaskedSample(pixel, l.masks[0]), MaskedSample(pixel, l.masks[1]),
                                  MaskedSample(pixel, l.masks[2]));
                }
            }
            out[column] = colour;
        }
    }
    part.image = std::move(result);
    return part;
}

void LoadBmp(QImage& image, const std::string& file) {
    // The default request is used and only the image is kept.
    image = picture_detail::DecodeBmp(file, {}).image;
}

QSize picture_detail::BmpPictureSize(const std::string& file) {
    const BmpLayout l = ParseBmpHeaders(ReadFilePrefix(file, kFileHeaderSize + kLargestInfoHeader));
    return QSize(l.width, l.height);
}

// -------------------------------------------------------------------------------------------
// Output

namespace {

void PutU16(std::vector<std::uint8_t>& d, std::size_t at, std::uint32_t v) {
    d[at] = v & 0xFF;
    d[at + 1] = (v >> 8) & 0xFF;
}
void PutU32(std::vector<std::uint8_t>& d, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        d[at + i] = (v >> (8 * i)) & 0xFF;
    }
}

}  // namespace

void WriteBmp(const QImage& image, const std::string& file) {
    RequireImage(image, file);
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    // A 24-bit row of width 3 takes 9 bytes plus 3 bytes of padding, which is 12.
    const std::size_t stride = ((static_cast<std::size_t>(rgb.width()) * 24 + 31) / 32) * 4;
    const std::size_t pixelBytes = stride * rgb.height();
    constexpr std::size_t kHeaders = kFileHeaderSize + 40;
    // The file size must fit the 32-bit size field.
    if (kHeaders + pixelBytes > std::numeric_limits<std::uint32_t>::max()) {
        throw std::runtime_error(CannotWrite(file) + " Das Bild ist zu groß.");
    }
    // Zero-filling leaves the row padding and the unset header fields at 0.
    std::vector<std::uint8_t> d(kHeaders + pixelBytes, 0);
    d[0] = 'B';
    d[1] = 'M';
    PutU32(d, 2, static_cast<std::uint32_t>(d.size()));
    PutU32(d, 10, kHeaders);
    PutU32(d, 14, 40);
    PutU32(d, 18, rgb.width());
    PutU32(d, 22, rgb.height());  // positive: bottom-up
    // The number of planes is 1.
    PutU16(d, 26, 1);
    PutU16(d, 28, 24);
    PutU32(d, 30, kBiRgb);
    PutU32(d, 34, static_cast<std::uint32_t>(pixelBytes));
    PutU32(d, 38, 3780);  // 96 DPI
    PutU32(d, 42, 3780);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        // Rows are written bottom-up: image row 0 becomes the last stored row.
        std::uint8_t* out = d.data() + kHeaders + (rgb.height() - 1 - y) * stride;
        for (int x = 0; x < rgb.width(); ++x) {
            out[3 * x] = qBlue(in[x]);
            out[3 * x + 1] = qGreen(in[x]);
            out[3 * x + 2] = qRed(in[x]);
        }
    }
    ReplaceFile(file, d.data(), d.size());
}

}  // namespace zim
