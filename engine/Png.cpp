#include "engine/Png.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

#include <png.h>
#include <zlib.h>

#include "engine/Picture.h"

namespace engine {

namespace {

struct MemoryReader {
    const std::uint8_t* at;
    std::size_t left;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (length > reader->left) png_error(png, "the file ends early");
    std::memcpy(out, reader->at, length);
    reader->at += length;
    reader->left -= length;
}

void ignoreWarning(png_structp, png_const_charp) {}
// Quiet: a bad file is an empty result, as with the simplified reader.
[[noreturn]] void leaveOnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// What the palette reader left for the caller: a decoded picture, a file it does not read
// (the general reader then does), or a bad file.
enum class PaletteRead { decoded, otherKind, failed };

// The state of one palette read, on the heap: longjmp (libpng's way out of an error) leaves
// the automatic variables changed since setjmp undefined, but not what they point to.
struct PaletteDecode {
    MemoryReader reader{nullptr, 0};
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<std::uint8_t> indices;
    std::vector<png_bytep> rows;
    PaletteRead outcome = PaletteRead::failed;
    ~PaletteDecode() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

// The game's own pictures are 8-bit palette files: libpng reads their indices, without zlib's
// Adler-32 check (each chunk's CRC already covers the same bytes), and a table of the
// palette's colours makes the pixels, which is what libpng's simplified reader gives for such
// a file with no colour-space chunk. Anything else (other depths or kinds, interlacing, a
// gamma or colour profile, an index past the palette) is the general reader's.
PaletteRead decodePalette8(std::span<const std::uint8_t> bytes, DecodedImage& decoded) {
    if (bytes.size() < 26 || bytes[24] != 8 || bytes[25] != PNG_COLOR_TYPE_PALETTE) return PaletteRead::otherKind;
    const auto state = std::make_unique<PaletteDecode>();
    state->reader = {bytes.data(), bytes.size()};
    state->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, leaveOnError, ignoreWarning);
    if (!state->png) return PaletteRead::failed;
    state->info = png_create_info_struct(state->png);
    if (!state->info) return PaletteRead::failed;
    if (setjmp(png_jmpbuf(state->png))) return state->outcome;
    png_set_read_fn(state->png, &state->reader, readFromMemory);
#ifdef PNG_IGNORE_ADLER32
    png_set_option(state->png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
    png_read_info(state->png, state->info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, kind = 0, interlace = 0;
    png_get_IHDR(state->png, state->info, &width, &height, &depth, &kind, &interlace, nullptr, nullptr);
    png_colorp palette = nullptr;
    int colours = 0;
    if (depth != 8 || kind != PNG_COLOR_TYPE_PALETTE || interlace != PNG_INTERLACE_NONE ||
        png_get_valid(state->png, state->info, PNG_INFO_gAMA | PNG_INFO_cHRM | PNG_INFO_iCCP | PNG_INFO_sRGB) ||
        !png_get_PLTE(state->png, state->info, &palette, &colours))
        return PaletteRead::otherKind;
    if (width == 0 || height == 0 || width > kMaxPngSide || height > kMaxPngSide ||
        std::size_t{width} * height * 4 > kMaxPngBytes)
        return PaletteRead::failed;
    std::uint8_t table[256][4] = {};
    png_bytep alphas = nullptr;
    int alphaCount = 0;
    if (png_get_valid(state->png, state->info, PNG_INFO_tRNS))
        png_get_tRNS(state->png, state->info, &alphas, &alphaCount, nullptr);
    for (int i = 0; i < colours; ++i) {
        table[i][0] = palette[i].red;
        table[i][1] = palette[i].green;
        table[i][2] = palette[i].blue;
        table[i][3] = i < alphaCount ? alphas[i] : 255;
    }
    state->indices.resize(std::size_t{width} * height);
    state->rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) state->rows[y] = state->indices.data() + std::size_t{y} * width;
    png_read_image(state->png, state->rows.data());
    png_read_end(state->png, nullptr);
    const std::uint8_t past = static_cast<std::uint8_t>(colours);
    if (colours < 256 &&
        std::any_of(state->indices.begin(), state->indices.end(), [past](std::uint8_t index) { return index >= past; }))
        return PaletteRead::otherKind;
    decoded.width = static_cast<int>(width);
    decoded.height = static_cast<int>(height);
    decoded.rgba.resize(state->indices.size() * 4);
    std::uint8_t* out = decoded.rgba.data();
    for (const std::uint8_t index : state->indices) {
        std::memcpy(out, table[index], 4);
        out += 4;
    }
    return PaletteRead::decoded;
}

}  // namespace

std::optional<DecodedImage> decodePng(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return std::nullopt;
    {
        DecodedImage decoded;
        const PaletteRead read = decodePalette8(bytes, decoded);
        if (read == PaletteRead::decoded) return decoded;
        if (read == PaletteRead::failed) return std::nullopt;
    }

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
