#include "engine/Jpeg.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
// jerror.h after jpeglib.h, which it needs.
#include <jerror.h>

namespace engine {

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return: it jumps back
// to the decode, which gives up. Its messages are dropped; the caller logs the failure.
struct ErrorJump {
    jpeg_error_mgr manager;
    std::jmp_buf back;
    bool cutShort = false;
};

[[noreturn]] void jumpBack(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorJump*>(info->err)->back, 1); }

void ignoreMessage(j_common_ptr) {}

// A file that ends early decodes with its missing rows grey, which libjpeg only warns
// about; such a file is taken as broken. Other warnings (stray bytes) leave a whole picture.
void noteWarning(j_common_ptr info, int level) {
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) reinterpret_cast<ErrorJump*>(info->err)->cutShort = true;
}

// The largest 1/2^k reduction that keeps the shorter side at least `atLeast`.
unsigned scaleDenominator(unsigned width, unsigned height, int atLeast) {
    if (atLeast <= 0) return 1;
    const unsigned shorter = width < height ? width : height;
    unsigned denominator = 1;
    while (denominator < 8 && shorter / (denominator * 2) >= static_cast<unsigned>(atLeast)) denominator *= 2;
    return denominator;
}

// Only plain-old-data lives across setjmp: the result buffer is filled through a pointer
// that the caller owns, so a jump back leaks nothing.
bool decodeInto(std::span<const std::uint8_t> bytes, int atLeast, DecodedImage& out) {
    jpeg_decompress_struct info{};
    ErrorJump errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jumpBack;
    errors.manager.output_message = ignoreMessage;
    errors.manager.emit_message = noteWarning;
    if (setjmp(errors.back)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || info.image_width > static_cast<JDIMENSION>(kMaxJpegSide) ||
        info.image_height > static_cast<JDIMENSION>(kMaxJpegSide) || info.image_width == 0 || info.image_height == 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_EXT_RGBA;
    info.scale_num = 1;
    info.scale_denom = scaleDenominator(info.image_width, info.image_height, atLeast);
    jpeg_calc_output_dimensions(&info);
    const std::size_t pixels = static_cast<std::size_t>(info.output_width) * info.output_height;
    if (pixels * 4 > kMaxPngBytes) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    out.width = static_cast<int>(info.output_width);
    out.height = static_cast<int>(info.output_height);
    out.rgba.assign(pixels * 4, 0);
    jpeg_start_decompress(&info);
    const std::size_t stride = static_cast<std::size_t>(info.output_width) * 4;
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = out.rgba.data() + static_cast<std::size_t>(info.output_scanline) * stride;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return !errors.cutShort;
}

}  // namespace

bool looksLikeJpeg(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

std::optional<DecodedImage> decodeJpeg(std::span<const std::uint8_t> bytes, int atLeast) {
    if (!looksLikeJpeg(bytes)) return std::nullopt;
    DecodedImage image;
    if (!decodeInto(bytes, atLeast, image)) return std::nullopt;
    return image;
}

}  // namespace engine
