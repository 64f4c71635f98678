#pragma once
// libjpeg's reading, free of Qt: the error manager, the decode job and the phases of a decode
// (see picture_codecs.h for the rule of phases). Shared by the picture decoders and by the
// display program's start, which decodes the background picture before Qt is loaded.

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

namespace zim::jpeg_detail {

// libjpeg-turbo's pixel layouts that are QImage::Format_RGB32 in memory (0xffRRGGBB in native
// byte order): with alpha 0xFF when decoding, alpha ignored when encoding.
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
inline constexpr J_COLOR_SPACE kJpegRgb32 = JCS_EXT_BGRA;
inline constexpr J_COLOR_SPACE kJpegRgb32Input = JCS_EXT_BGRX;
#else
inline constexpr J_COLOR_SPACE kJpegRgb32 = JCS_EXT_ARGB;
inline constexpr J_COLOR_SPACE kJpegRgb32Input = JCS_EXT_XRGB;
#endif

// libjpeg's own bookkeeping for one decode may use this much: enough for the coefficients of a
// progressive photo of 8000 x 6000 pixels, far less than a hostile header could ask for.
inline constexpr long kJpegMemoryLimit = 384L << 20;

struct JpegErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    // A file that ends early: a failure unless allowed; when allowed and rows are being read,
    // the decode stops there (setjmp returns kStoppedAtEnd).
    bool allowTruncated = false;
    bool stopAtEnd = false;
    bool truncated = false;
};

inline constexpr int kStoppedAtEnd = 2;

void InitErrorManager(JpegErrorManager& err);

struct JpegReadJob {
    jpeg_decompress_struct cinfo;
    JpegErrorManager err;
    bool created = false;

    JpegReadJob() = default;
    JpegReadJob(const JpegReadJob&) = delete;
    JpegReadJob& operator=(const JpegReadJob&) = delete;
    ~JpegReadJob() {
        if (created) {
            jpeg_destroy_decompress(&cinfo);
        }
    }
};

enum class PhaseResult { Done, Failed, StoppedAtEnd };

bool JpegHeaderPhase(JpegReadJob* job, FILE* file);

// A progressive file is read whole here; an early end leaves the later scans out.
bool JpegStartPhase(JpegReadJob* job);

// Narrows the output to the columns from `left`, `width` wide; libjpeg widens them to its
// block grid and says where they start.
bool JpegCropPhase(JpegReadJob* job, JDIMENSION* left, JDIMENSION* width);

PhaseResult JpegSkipPhase(JpegReadJob* job, JDIMENSION rows);

// Converts `count` decoded rows from the current one on into the RGB32 pixels of the image.
// `*done` counts the rows that were complete, also when the file ends early.
// `progress`, when set, gets the number of rows done after each batch of RGB32 rows and
// returns whether to go on; the phase ends there when it says no.
PhaseResult JpegScanPhase(JpegReadJob* job, unsigned char* bits, std::ptrdiff_t bytesPerLine,
                          JDIMENSION count, JDIMENSION* done,
                          const std::function<bool(JDIMENSION)>& progress = {});

// The message of a decode that failed: "Fehler im JPEG-Bild: " and libjpeg's words.
std::string JpegFailureText(const char* message);

// Huffman-coded data spends at least one bit on every luminance block (its DC difference, in
// any scan order), so a file with fewer bytes cannot hold the picture its header claims.
// Arithmetic coding can go below a bit; it is held to a byte for every 4096 blocks.
std::uint64_t JpegLeastBytes(const jpeg_decompress_struct& cinfo);

}  // namespace zim::jpeg_detail
