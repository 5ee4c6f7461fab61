/*
 * Checks that pictures survive being written to PNG and read back, and that bytes which are no
 * complete PNG within the size limits are turned down. Some helpers make pixel data; others
 * assemble files chunk by chunk with real checksums, so that the decoder also meets palette
 * pictures and a huge picture in a small file. A refusal shows as an empty buffer from the
 * encoder, an empty optional from the decoder and false from the whole-file check. The tests share
 * no state and can run in any order.
 */
#include "engine/Png.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/Picture.h"

namespace {

using engine::decodePng;
using engine::encodePng;
using Bytes = std::vector<std::uint8_t>;

// Varied values in every channel, alpha included, so a swapped channel, a dropped row or
// premultiplied alpha shows up.
Bytes pattern(int width, int height, int channels, int seed = 0) {
    Bytes pixels(static_cast<std::size_t>(width * height * channels));
    // The i / 7 term keeps the sequence from repeating every 256 bytes. With seed 0 it starts 0,
    // 31, 62, and byte 7 is 217 + 1 = 218; each further seed adds 13 throughout.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 31 + i / 7 + seed * 13);
    return pixels;
}

// Puts 255 after each triple: {1, 2, 3} becomes {1, 2, 3, 255}. The length must be a multiple of
// 3, or the loop reads past the end.
Bytes withOpaqueAlpha(const Bytes& rgb) {
    Bytes rgba;
    for (std::size_t i = 0; i < rgb.size(); i += 3) rgba.insert(rgba.end(), {rgb[i], rgb[i + 1], rgb[i + 2], 255});
    return rgba;
}

// The IHDR fields right after the signature and the chunk's length and type.
int bitDepth(const Bytes& png) { return png.at(24); }
int colourType(const Bytes& png) { return png.at(25); }  // 2 = RGB, 6 = RGBA

// PNG stores integers with the most significant byte first: 13 is appended as 0, 0, 0, 13.
void appendBigEndian(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The length counts the data alone, while the checksum covers type and data. The start of the type
// is kept as an offset, because the inserts may move the buffer. Exactly four characters of the
// type are copied.
void appendChunk(Bytes& png, const char* type, const Bytes& data) {
    appendBigEndian(png, static_cast<std::uint32_t>(data.size()));
    const auto typeAt = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    appendBigEndian(png, static_cast<std::uint32_t>(crc32(0, png.data() + typeAt, static_cast<uInt>(4 + data.size()))));
}

// A well-formed RGBA PNG of transparent black: a few hundred kilobytes on disk that
// would decode to width x height x 4 bytes.
Bytes transparentPngBomb(std::uint32_t width, std::uint32_t height) {
    Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes header;
    appendBigEndian(header, width);
    appendBigEndian(header, height);
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter choice, not interlaced
    appendChunk(png, "IHDR", header);

    z_stream stream{};
    deflateInit(&stream, 1);
    Bytes row(1 + static_cast<std::size_t>(width) * 4, 0);  // filter byte 0, then the pixels
    Bytes compressed;
    Bytes out(1 << 16);
    // One pass more than there are rows: the pass with y == height has no input and only finishes
    // the stream. The same zero row is fed each time, so the whole picture is never held in
    // memory.
    for (std::uint32_t y = 0; y <= height; ++y) {
        const bool last = y == height;
        stream.next_in = last ? nullptr : row.data();
        stream.avail_in = last ? 0 : static_cast<uInt>(row.size());
        int result;
        // A full output buffer may mean that deflate has more to hand over, so it is called again.
        // The last pass goes on until Z_STREAM_END, or the stream would lack its end.
        do {
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            result = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            compressed.insert(compressed.end(), out.data(), out.data() + (out.size() - stream.avail_out));
        } while (stream.avail_out == 0 || (last && result != Z_STREAM_END));
    }
    deflateEnd(&stream);
    appendChunk(png, "IDAT", compressed);
    appendChunk(png, "IEND", {});
    return png;
}

TEST(Png, RoundTripKeepsEveryPixel) {
    for (int channels : {3, 4}) {
        SCOPED_TRACE(channels);
        const auto pixels = pattern(13, 7, channels);
        const auto png = encodePng(13, 7, pixels, channels);
        ASSERT_FALSE(png.empty());
        EXPECT_EQ(bitDepth(png), 8);
        EXPECT_EQ(colourType(png), channels == 3 ? 2 : 6);

        auto decoded = decodePng(png);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->width, 13);
        EXPECT_EQ(decoded->height, 7);
        EXPECT_EQ(decoded->rgba, channels == 3 ? withOpaqueAlpha(pixels) : pixels);
    }
}

TEST(Png, PictureEncodesAsRgbWithAlphaDroppedOrAsRgba) {
    auto picture = engine::Picture::create(0, 0);
    const auto rgba = pattern(6, 4, 4);
    picture->setPixels(6, 4, rgba);

    const auto rgbPng = encodePng(*picture, true);
    ASSERT_FALSE(rgbPng.empty());
    EXPECT_EQ(colourType(rgbPng), 2);
    // Only alpha changes in what is expected: the colours must come back as they were, not
    // multiplied by the alpha that is dropped.
    Bytes expected = rgba;
    for (std::size_t i = 3; i < expected.size(); i += 4) expected[i] = 255;
    EXPECT_EQ(decodePng(rgbPng)->rgba, expected);

    const auto rgbaPng = encodePng(*picture, false);
    EXPECT_EQ(colourType(rgbaPng), 6);
    EXPECT_EQ(decodePng(rgbaPng)->rgba, rgba);
}

TEST(Png, EncodeRefusesArgumentsThatDoNotDescribeTheBuffer) {
    struct Case {
        const char* what;
        int width, height, channels;
        std::size_t bytes;
    };
    // Two channels come with a matching 32 bytes, so the channel count itself has to be checked.
    // No width comes with the 0 bytes its product gives, so comparing sizes is not enough there
    // either. The first two are one byte off 64 and 48.
    const Case cases[] = {
        {"buffer too short", 4, 4, 4, 4 * 4 * 4 - 1},
        {"buffer too long", 4, 4, 3, 4 * 4 * 3 + 1},
        {"two channels", 4, 4, 2, 4 * 4 * 2},
        {"no width", 0, 4, 4, 0},
        {"negative height", 4, -4, 4, 0},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(encodePng(c.width, c.height, Bytes(c.bytes, 9), c.channels).empty()) << c.what;
    }
}

TEST(Png, BadBytesAreRejected) {
    const auto good = encodePng(16, 16, pattern(16, 16, 4), 4);
    Bytes truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    Bytes corrupted = good;
    corrupted[good.size() - 20] ^= 0x5a;  // inside the pixel data: its checksum no longer matches
    // Eight bytes are the whole PNG signature, so this gets past a signature check and must fail
    // for want of a header.
    const Bytes signatureOnly(good.begin(), good.begin() + 8);
    const std::string text = "<html>Not Found</html>";

    const std::pair<const char*, Bytes> cases[] = {
        {"empty", {}},
        {"text", Bytes(text.begin(), text.end())},
        {"signature only", signatureOnly},
        {"truncated", truncated},
        {"corrupted pixel data", corrupted},
    };
    for (const auto& [what, bytes] : cases) EXPECT_FALSE(decodePng(bytes)) << what;
}

// A palette file as the game's pictures are (an 8-bit index a pixel), or at another depth,
// with the given transparency and extra chunks before the pixels.
struct PaletteFile {
    int depth = 8;
    // At most 2 to the power of depth, or an index would not fit its bits.
    int colours = 5;
    Bytes alphas;  // tRNS: one alpha for each of the first colours, none when empty
    bool gamma = false;
};

// With 5 colours the first row runs 0, 3, 1, 4, 2 and repeats, and the next row starts at 1. Both
// the writer and the test's expected pixels use it.
std::uint8_t paletteIndex(int x, int y, const PaletteFile& file) {
    return static_cast<std::uint8_t>((x * 3 + y) % file.colours);
}

Bytes palettePng(int width, int height, const PaletteFile& file) {
    Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes header;
    appendBigEndian(header, static_cast<std::uint32_t>(width));
    appendBigEndian(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {static_cast<std::uint8_t>(file.depth), 3, 0, 0, 0});
    appendChunk(png, "IHDR", header);
    if (file.gamma) {
        Bytes gamma;
        appendBigEndian(gamma, 45455);  // the usual 1/2.2
        appendChunk(png, "gAMA", gamma);
    }
    Bytes palette;
    // Colour 2 is (100, 175, 37). With 256 colours the casts keep the low eight bits. The test
    // repeats these formulas, so both places must change together.
    for (int i = 0; i < file.colours; ++i)
        palette.insert(palette.end(), {static_cast<std::uint8_t>(i * 50), static_cast<std::uint8_t>(255 - i * 40),
                                       static_cast<std::uint8_t>(i * 17 + 3)});
    appendChunk(png, "PLTE", palette);
    if (!file.alphas.empty()) appendChunk(png, "tRNS", file.alphas);
    Bytes rows;
    for (int y = 0; y < height; ++y) {
        rows.push_back(0);  // no filter
        // 13 pixels take 13 bytes at 8 bits, 7 at 4 bits and 4 at 2 bits; where pixels run out,
        // the last byte is filled up with zeros.
        const int perByte = 8 / file.depth;
        for (int x = 0; x < width; x += perByte) {
            std::uint8_t packed = 0;
            // The leftmost pixel ends in the highest bits, as PNG demands. At 4 bits and 5 colours
            // the first row starts with indices 0, 3, 1, 4, packed as 0x03, 0x14.
            for (int k = 0; k < perByte; ++k)
                packed = static_cast<std::uint8_t>(packed << file.depth |
                                                   (x + k < width ? paletteIndex(x + k, y, file) : 0));
            rows.push_back(packed);
        }
    }
    Bytes compressed(compressBound(static_cast<uLong>(rows.size())));
    uLongf size = static_cast<uLongf>(compressed.size());
    compress2(compressed.data(), &size, rows.data(), static_cast<uLong>(rows.size()), 6);
    compressed.resize(size);
    appendChunk(png, "IDAT", compressed);
    appendChunk(png, "IEND", {});
    return png;
}

// Whichever reader takes a palette file (the quick one for 8-bit indices, libpng's general
// one for the rest), each pixel is its palette colour with its transparency, opaque past it.
TEST(Png, PaletteFilesDecodeToTheirColoursAndBadOnesAreRejected) {
    const std::pair<const char*, PaletteFile> cases[] = {
        {"8-bit", {8, 5, {}, false}},
        {"8-bit, some colours transparent", {8, 5, {0, 128}, false}},
        {"8-bit, every colour with its alpha", {8, 5, {10, 20, 30, 40, 250}, false}},
        {"8-bit, a full palette", {8, 256, {7}, false}},
        {"8-bit with a gamma of 1/2.2", {8, 5, {0}, true}},
        {"4-bit", {4, 5, {0, 90}, false}},
        {"2-bit", {2, 3, {}, false}},
    };
    for (const auto& [what, file] : cases) {
        const int width = 13, height = 6;  // rows that end inside a byte at every depth
        const Bytes png = palettePng(width, height, file);
        const auto decoded = decodePng(png);
        ASSERT_TRUE(decoded) << what;
        ASSERT_EQ(decoded->width, width) << what;
        ASSERT_EQ(decoded->height, height) << what;
        Bytes expected;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const int i = paletteIndex(x, y, file);
                // Colours past the end of tRNS are opaque: with alphas {0, 128}, index 1 gets 128
                // and index 2 gets 255.
                const std::uint8_t alpha = i < static_cast<int>(file.alphas.size()) ? file.alphas[i] : 255;
                expected.insert(expected.end(),
                                {static_cast<std::uint8_t>(i * 50), static_cast<std::uint8_t>(255 - i * 40),
                                 static_cast<std::uint8_t>(i * 17 + 3), alpha});
            }
        EXPECT_EQ(decoded->rgba, expected) << what;

        // The file ends with the 4 bytes of the IDAT checksum and the 12 of IEND. Cutting 20
        // therefore also takes the last 4 bytes of compressed data, and the flip below hits the
        // first of those 4.
        Bytes truncated(png.begin(), png.begin() + static_cast<long>(png.size() - 20));
        Bytes corrupted = png;
        corrupted[png.size() - 20] ^= 0x5a;  // inside the pixel data
        EXPECT_FALSE(decodePng(truncated)) << what << ", cut short";
        EXPECT_FALSE(decodePng(corrupted)) << what << ", damaged";
    }
}

TEST(Png, PicturesOverTheLimitsAreRefused) {
    const int side = engine::kMaxPngSide;
    EXPECT_TRUE(decodePng(encodePng(side, 1, Bytes(side * 4u, 200), 4))) << "a side at the limit is fine";
    EXPECT_FALSE(decodePng(encodePng(side + 1, 1, Bytes((side + 1) * 4u, 200), 4)));
    EXPECT_FALSE(decodePng(encodePng(1, side + 1, Bytes((side + 1) * 4u, 200), 4)));

    // Sides within the limit, but 4097 x 4096 x 4 bytes is just past the decoded limit.
    const auto bomb = transparentPngBomb(4097, 4096);
    // It would decode to 67,125,248 bytes from less than 1 MiB, so the size of the file gives no
    // hint of what it needs.
    ASSERT_LT(bomb.size(), 1u << 20);
    EXPECT_FALSE(decodePng(bomb));
}

TEST(Png, ParallelDecodeMatchesSerialInInputOrder) {
    std::vector<Bytes> files;
    // Each file has its own width and seed, so a result in the wrong slot differs from the serial
    // one.
    for (int i = 0; i < 9; ++i) files.push_back(encodePng(10 + i, 8, pattern(10 + i, 8, 4, i), 4));
    // No PNG, in the middle of the list: its slot must come back empty without moving the results
    // after it.
    files[4] = {1, 2, 3};

    for (unsigned threads : {0u, 3u, 64u}) {
        SCOPED_TRACE(threads);
        engine::ThreadPool pool(threads);
        const auto results = engine::decodePngsInParallel(files, pool);
        ASSERT_EQ(results.size(), files.size());
        for (std::size_t i = 0; i < files.size(); ++i) {
            const auto serial = decodePng(files[i]);
            ASSERT_EQ(results[i].has_value(), serial.has_value()) << i;
            if (!serial) continue;
            EXPECT_EQ(results[i]->width, serial->width) << i;
            EXPECT_EQ(results[i]->rgba, serial->rgba) << i;
        }
    }
    EXPECT_TRUE(engine::decodePngsInParallel({}).empty());
}

// Each case damages a good file the way a torn or corrupted write would.
TEST(Png, WholeFileCheckFindsCutAndDamagedFilesWithoutDecoding) {
    const Bytes good = encodePng(12, 9, pattern(12, 9, 4), 4);
    ASSERT_TRUE(engine::isWholePng(good));
    struct Case {
        const char* what;
        Bytes bytes;
    };
    auto flipped = [&](std::size_t at) {
        Bytes bytes = good;
        bytes.at(at) ^= 0x10;
        return bytes;
    };
    auto cut = [&](std::size_t size) { return Bytes(good.begin(), good.begin() + static_cast<long>(size)); };
    Bytes trailing = good;
    trailing.push_back(0);
    // 8 bytes of signature and 25 of IHDR: length 4, type 4, data 13, checksum 4. With IEND
    // appended each chunk is valid by itself; only IDAT is missing.
    Bytes noData{good.begin(), good.begin() + 33};  // signature and header only
    appendChunk(noData, "IEND", {});
    // IEND takes 12 bytes, so size - 12 cuts just before it, size - 13 is the last byte of the
    // data's checksum and size - 20 lies in the data. Offset 18 is in the header's width.
    const std::vector<Case> cases = {
        {"empty", {}},
        {"signature only", cut(8)},
        {"cut inside the header", cut(20)},
        {"cut inside the data", cut(good.size() / 2)},
        {"cut before the end chunk", cut(good.size() - 12)},
        {"cut inside the end chunk", cut(good.size() - 1)},
        {"a damaged signature", flipped(1)},
        {"a damaged header", flipped(18)},
        {"a damaged data byte", flipped(good.size() - 20)},
        {"a damaged checksum", flipped(good.size() - 13)},
        {"bytes after the end", trailing},
        {"no picture data", noData},
        {"a header over the size limit",
         encodePng(engine::kMaxPngSide + 1, 1, Bytes((engine::kMaxPngSide + 1) * 4u, 1), 4)},
    };
    for (const auto& c : cases) EXPECT_FALSE(engine::isWholePng(c.bytes)) << c.what;
}

}  // namespace
