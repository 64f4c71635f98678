/*
 * Wraps libjpeg decompression in phases, each with its own setjmp, so that libjpeg's error exit
 * jumps back into the phase that is running and becomes a false or PhaseResult return.
 * InitErrorManager sets fatal errors and an early end of data to use that jump. The header phase
 * must run first: it creates the decompressor and sets `created`, so the job's destructor frees
 * it. Start, then optional crop and skip, then scan follow. Scan lets libjpeg write RGB32 rows
 * directly, or converts grey and CMYK rows itself.
 */
#include "core/gfx/jpeg_phases.h"

#include <algorithm>

#include <jerror.h>

namespace zim::jpeg_detail {

namespace {

// Packs the channels as 0xAARRGGBB with full alpha. For example, 255, 128, 0 gives 0xFFFF8000.
// Callers pass values from 0 to 255.
constexpr std::uint32_t OpaqueRgb(int r, int g, int b) {
    return 0xFF000000U | (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(g) << 8) |
           static_cast<std::uint32_t>(b);
}

extern "C" {

// The message is formatted into `err->message` before jumping, so the failed phase's caller can
// still pass it to JpegFailureText. The cast relies on `pub` being the first member of
// JpegErrorManager.
static void JpegErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Warnings about damaged data are tolerated, as libjpeg does. A file that ends early would be
// completed with grey: that is a failure, or, where the caller takes partial pictures, the
// end of what is shown.
static void JpegEmitMessage(j_common_ptr cinfo, int level) {
    // Negative levels are warnings; trace messages at level 0 and above are dropped.
    if (level < 0) {
        auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
        if (cinfo->err->msg_code == JWRN_JPEG_EOF) {
            if (!err->allowTruncated) {
                // An early end that is not allowed is fatal; JpegErrorExit never returns.
                JpegErrorExit(cinfo);
            }
            err->truncated = true;
            // Without stopAtEnd, decoding goes on past the end with the filler data described
            // above.
            if (err->stopAtEnd) {
                std::longjmp(err->jump, kStoppedAtEnd);
            }
        }
        cinfo->err->num_warnings++;
    }
}

// Message text is already kept in `message`, so nothing is printed.
static void JpegOutputMessage(j_common_ptr) {}

}  // extern "C"

}  // namespace

void InitErrorManager(JpegErrorManager& err) {
    jpeg_std_error(&err.pub);
    err.pub.error_exit = JpegErrorExit;
    err.pub.emit_message = JpegEmitMessage;
    err.pub.output_message = JpegOutputMessage;
    err.message[0] = '\0';
}

bool JpegHeaderPhase(JpegReadJob* job, FILE* file) {
    if (setjmp(job->err.jump)) {
        return false;
    }
    job->cinfo.err = &job->err.pub;
    jpeg_create_decompress(&job->cinfo);
    // Set straight after creation, so the destructor destroys the decompressor even if a later
    // call in this phase jumps out.
    job->created = true;
    job->cinfo.mem->max_memory_to_use = kJpegMemoryLimit;
    jpeg_stdio_src(&job->cinfo, file);
    jpeg_read_header(&job->cinfo, TRUE);
    return true;
}

bool JpegStartPhase(JpegReadJob* job) {
    if (setjmp(job->err.jump)) {
        return false;
    }
    // An early end while a progressive file is read whole does not stop here; `truncated` records
    // it and decoding continues.
    job->err.stopAtEnd = false;
    jpeg_start_decompress(&job->cinfo);
    return true;
}

bool JpegCropPhase(JpegReadJob* job, JDIMENSION* left, JDIMENSION* width) {
    if (setjmp(job->err.jump)) {
        return false;
    }
    jpeg_crop_scanline(&job->cinfo, left, width);
    return true;
}

PhaseResult JpegSkipPhase(JpegReadJob* job, JDIMENSION rows) {
    const int jumped = setjmp(job->err.jump);
    if (jumped) {
        return jumped == kStoppedAtEnd ? PhaseResult::StoppedAtEnd : PhaseResult::Failed;
    }
    job->err.stopAtEnd = true;
    if (rows > 0) {
        jpeg_skip_scanlines(&job->cinfo, rows);
    }
    return PhaseResult::Done;
}

PhaseResult JpegScanPhase(JpegReadJob* job, unsigned char* bits, std::ptrdiff_t bytesPerLine,
                          JDIMENSION count, JDIMENSION* done,
                          const std::function<bool(JDIMENSION)>& progress) {
    const int jumped = setjmp(job->err.jump);
    if (jumped) {
        return jumped == kStoppedAtEnd ? PhaseResult::StoppedAtEnd : PhaseResult::Failed;
    }
    job->err.stopAtEnd = true;
    j_decompress_ptr cinfo = &job->cinfo;
    const JDIMENSION first = cinfo->output_scanline;
    // Clamps the batch to the picture. For example, height 100, current row 90 and count 32 give
    // end 100, so 10 rows are read.
    const JDIMENSION end = std::min<JDIMENSION>(cinfo->output_height, first + count);
    *done = 0;
    if (cinfo->out_color_space == kJpegRgb32) {
        // libjpeg writes RGB32 pixels itself: straight into the image's rows.
        while (cinfo->output_scanline < end) {
            JSAMPROW rows[16];
            const JDIMENSION at = cinfo->output_scanline;
            const JDIMENSION n = std::min<JDIMENSION>(16, end - at);
            for (JDIMENSION i = 0; i < n; ++i) {
                // Rows are placed relative to `first`. Row `at = first + 3` with `i = 2` lands 5
                // rows down from `bits`.
                rows[i] = bits + (at - first + i) * bytesPerLine;
            }
            jpeg_read_scanlines(cinfo, rows, n);
            *done = cinfo->output_scanline - first;
            // Returns Done when progress declines; `*done` already counts the rows written so far.
            if (progress && !progress(*done))
                return PhaseResult::Done;
        }
        return PhaseResult::Done;
    }
    const int components = cinfo->output_components;
    const bool adobeInverted = cinfo->saw_Adobe_marker;
    // One row of samples in libjpeg's image pool, which libjpeg frees with the decompressor.
    JSAMPARRAY buffer = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                                    cinfo->output_width * components, 1);
    while (cinfo->output_scanline < end) {
        const JDIMENSION y = cinfo->output_scanline - first;
        jpeg_read_scanlines(cinfo, buffer, 1);
        const JSAMPLE* in = buffer[0];
        auto* out = reinterpret_cast<std::uint32_t*>(bits + y * bytesPerLine);
        for (JDIMENSION x = 0; x < cinfo->output_width; ++x, in += components) {
            if (components == 1) {
                out[x] = OpaqueRgb(in[0], in[0], in[0]);
            } else {
                // Adobe writes CMYK inverted (255 = no ink).
                int c = adobeInverted ? in[0] : 255 - in[0];
                int m = adobeInverted ? in[1] : 255 - in[1];
                int yel = adobeInverted ? in[2] : 255 - in[2];
                int k = adobeInverted ? in[3] : 255 - in[3];
                // Each channel is scaled by k. For example, c = 255 and k = 128 give red 128 in
                // both the inverted and plain cases.
                out[x] = OpaqueRgb(c * k / 255, m * k / 255, yel * k / 255);
            }
        }
        *done = y + 1;
    }
    return PhaseResult::Done;
}

std::string JpegFailureText(const char* message) {
    return std::string("Fehler im JPEG-Bild: ") + message;
}

std::uint64_t JpegLeastBytes(const jpeg_decompress_struct& cinfo) {
    // With no components there is no lower bound.
    if (cinfo.num_components < 1) {
        return 0;
    }
    // For example, a 4000 x 3000 picture has 500 x 375 = 187500 luminance blocks: at least 23437
    // bytes with Huffman coding, or 45 with arithmetic coding.
    const std::uint64_t blocks =
        std::uint64_t{cinfo.comp_info[0].width_in_blocks} * cinfo.comp_info[0].height_in_blocks;
    // Arithmetic coding adapts to a picture of one colour throughout until a block costs a small
    // fraction of a bit; a byte for every 4096 blocks still takes any such picture and keeps a
    // file of a few hundred bytes from having billions of pixels decoded.
    return cinfo.arith_code ? blocks / 4096 : blocks / 8;
}

}  // namespace zim::jpeg_detail
