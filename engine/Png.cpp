#include "engine/Png.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include <png.h>
#include <zlib.h>

#include "engine/Picture.h"

namespace engine {

std::optional<DecodedImage> decodePng(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return std::nullopt;

    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    // Only the header is read here, so an oversized picture is refused before anything
    // is allocated for its pixels.
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;

    image.format = PNG_FORMAT_RGBA;
    const std::size_t width = image.width;
    const std::size_t height = image.height;
    // The sides are checked first so that the size below cannot overflow.
    if (width == 0 || height == 0 || width > kMaxPngSide || height > kMaxPngSide ||
        PNG_IMAGE_SIZE(image) > kMaxPngBytes) {
        png_image_free(&image);
        return std::nullopt;
    }
    const std::size_t size = PNG_IMAGE_SIZE(image);

    DecodedImage decoded;
    decoded.width = static_cast<int>(width);
    decoded.height = static_cast<int>(height);
    decoded.rgba.resize(size);
    // finish_read frees the image's internals whether it succeeds or not.
    if (!png_image_finish_read(&image, nullptr, decoded.rgba.data(), 0, nullptr)) return std::nullopt;
    return decoded;
}

std::vector<std::optional<DecodedImage>> decodePngsInParallel(std::span<const std::vector<std::uint8_t>> files,
                                                              ThreadPool& pool) {
    std::vector<std::optional<DecodedImage>> results(files.size());
    pool.forEach(files.size(), [&](std::size_t i) { results[i] = decodePng(files[i]); });
    return results;
}

namespace {

std::uint32_t bigEndian(const std::uint8_t* at) {
    return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 | at[3];
}

}  // namespace

bool isWholePng(std::span<const std::uint8_t> bytes) {
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() < sizeof kSignature || !std::equal(kSignature, kSignature + 8, bytes.begin())) return false;
    std::size_t at = sizeof kSignature;
    bool first = true;
    bool sawData = false;
    while (bytes.size() - at >= 12) {
        const std::uint32_t length = bigEndian(&bytes[at]);
        if (length > bytes.size() - at - 12) return false;  // the file ends inside this chunk
        const std::uint8_t* type = &bytes[at + 4];
        const std::uint8_t* data = type + 4;
        const std::uint32_t stored = bigEndian(data + length);
        if (crc32(crc32(0L, Z_NULL, 0), type, length + 4) != stored) return false;
        const std::string_view name(reinterpret_cast<const char*>(type), 4);
        if (first) {
            // The header comes first and announces a size the decoder would accept.
            if (name != "IHDR" || length != 13) return false;
            const std::uint32_t width = bigEndian(data);
            const std::uint32_t height = bigEndian(data + 4);
            if (width == 0 || height == 0 || width > kMaxPngSide || height > kMaxPngSide ||
                std::size_t{width} * height * 4 > kMaxPngBytes)
                return false;
            first = false;
        } else if (name == "IDAT") {
            sawData = true;
        } else if (name == "IEND") {
            return sawData && at + 12 + length == bytes.size();
        }
        at += 12 + std::size_t{length};
    }
    return false;  // no end chunk: the file was cut short
}

std::vector<std::uint8_t> encodePng(int width, int height, std::span<const std::uint8_t> pixels, int channels) {
    if (width <= 0 || height <= 0 || (channels != 3 && channels != 4)) return {};
    const std::size_t expected =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * static_cast<std::size_t>(channels);
    if (pixels.size() != expected) return {};

    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;

    // One pass into a buffer of the largest size the file can have, then trim: asking
    // libpng for the exact size first would compress everything twice.
    std::vector<std::uint8_t> out(PNG_IMAGE_PNG_SIZE_MAX(image));
    png_alloc_size_t written = out.size();
    if (!png_image_write_to_memory(&image, out.data(), &written, 0, pixels.data(), 0, nullptr)) return {};
    out.resize(written);
    return out;
}

std::vector<std::uint8_t> encodePng(const Picture& picture, bool rgb) {
    if (!rgb) return encodePng(picture.width(), picture.height(), picture.rgba(), 4);
    auto rgba = picture.rgba();
    std::vector<std::uint8_t> pixels(rgba.size() / 4 * 3);
    for (std::size_t from = 0, to = 0; from < rgba.size(); from += 4, to += 3) {
        pixels[to] = rgba[from];
        pixels[to + 1] = rgba[from + 1];
        pixels[to + 2] = rgba[from + 2];
    }
    return encodePng(picture.width(), picture.height(), pixels, 3);
}

}  // namespace engine
