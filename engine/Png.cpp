#include "engine/Png.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <system_error>
#include <thread>

#include <png.h>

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
                                                              unsigned threads) {
    std::vector<std::optional<DecodedImage>> results(files.size());
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, files.size()));

    // Files differ in size, so each thread takes the next file rather than a fixed share.
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next.fetch_add(1); i < files.size(); i = next.fetch_add(1)) {
            results[i] = decodePng(files[i]);
        }
    };
    if (threads <= 1) {
        work();
        return results;
    }
    std::vector<std::jthread> helpers;
    helpers.reserve(threads - 1);
    try {
        for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(work);
    } catch (const std::system_error&) {
        // No more threads to be had: the ones running and this one share the files.
    }
    work();
    helpers.clear();  // join before the results leave: no helper may still be writing
    return results;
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
