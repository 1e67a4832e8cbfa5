// Decodes JPEG pictures from memory, turning the library's errors and endless scans into
// failures of the decode.
#include "platform/imaging/image.h"

// jpeglib.h needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstring>
#include <memory>

#include "platform/imaging/image_limits.h"

namespace parlan::imaging {

namespace {

// libjpeg reports fatal errors through error_exit, which must not return. It longjmps back
// into runDecoder, whose frame holds nothing with a destructor; the C++ exception is thrown
// only after the jump, outside every libjpeg frame.
constexpr int kMaxScans = 500;  // progressive files with endless scans would spin for minutes
constexpr long kMaxDecoderMemory = 512L << 20;

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

struct Job {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    jpeg_progress_mgr progress;
    std::span<const std::uint8_t> data;
    Bitmap* out = nullptr;
    std::vector<JSAMPLE>* row = nullptr;
    bool tooLarge = false;
};

void errorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

void emitMessage(j_common_ptr cinfo, int level) {
    // Warnings about corrupt but decodable data are tolerated like every viewer does; a file
    // that ends early would only give a grey remainder, so it counts as malformed.
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) errorExit(cinfo);
}

void outputMessage(j_common_ptr) {}

void checkScans(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor) return;
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > kMaxScans) {
        auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
        std::snprintf(err->message, sizeof err->message, "more than %d scans", kMaxScans);
        std::longjmp(err->jump, 1);
    }
}

std::uint8_t clampByte(int v) {
    return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Returns false with job.err.message set when libjpeg failed.
bool runDecoder(Job& job) {
    jpeg_decompress_struct& cinfo = job.cinfo;
    cinfo.err = jpeg_std_error(&job.err.pub);
    job.err.pub.error_exit = errorExit;
    job.err.pub.emit_message = emitMessage;
    job.err.pub.output_message = outputMessage;
    job.err.message[0] = '\0';
    if (setjmp(job.err.jump) != 0) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = kMaxDecoderMemory;
    job.progress.progress_monitor = checkScans;
    cinfo.progress = &job.progress;
    jpeg_mem_src(&cinfo, job.data.data(), static_cast<unsigned long>(job.data.size()));
    jpeg_read_header(&cinfo, TRUE);

    const std::int64_t width = cinfo.image_width;
    const std::int64_t height = cinfo.image_height;
    if (width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension ||
        width * height > kMaxPixels) {
        job.tooLarge = true;
        jpeg_destroy_decompress(&cinfo);
        return true;
    }
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&cinfo);

    const int channels = cinfo.output_components;
    const int w = static_cast<int>(cinfo.output_width);
    const int h = static_cast<int>(cinfo.output_height);
    job.out->width = w;
    job.out->height = h;
    // Rows are added as they are decoded, so a file that ends early costs only what it held.
    try {
        job.out->pixels.reserve(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        job.row->assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(channels), 0);
    } catch (...) {
        jpeg_destroy_decompress(&cinfo);
        throw;
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW rows[1] = {job.row->data()};
        if (jpeg_read_scanlines(&cinfo, rows, 1) != 1) continue;
        const std::size_t at = job.out->pixels.size();
        job.out->pixels.resize(at + static_cast<std::size_t>(w));
        std::uint32_t* dst = job.out->pixels.data() + at;
        const JSAMPLE* src = job.row->data();
        for (int x = 0; x < w; ++x, src += channels) {
            if (channels == 4) {
                // Adobe writes CMYK inverted; every decoder that reads such files assumes so.
                const int k = src[3];
                dst[x] = argb(255, clampByte(src[0] * k / 255), clampByte(src[1] * k / 255),
                              clampByte(src[2] * k / 255));
            } else if (channels == 3) {
                dst[x] = argb(255, src[0], src[1], src[2]);
            } else {
                dst[x] = argb(255, src[0], src[0], src[0]);
            }
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

}  // namespace

Bitmap decodeJpeg(std::span<const std::uint8_t> data) {
    if (data.empty()) throw ImageError("Invalid JPEG image: no data");
    Bitmap out;
    std::vector<JSAMPLE> row;
    auto job = std::make_unique<Job>();
    job->data = data;
    job->out = &out;
    job->row = &row;
    if (!runDecoder(*job)) throw ImageError(std::string("Invalid JPEG image: ") + job->err.message);
    if (job->tooLarge) {
        detail::checkDimensions("JPEG", job->cinfo.image_width, job->cinfo.image_height);
    }
    return out;
}

}  // namespace parlan::imaging
