#pragma once
// PNG decode and encode through libpng. Decoding refuses files whose header announces
// more than kMaxPngSide pixels a side or kMaxPngBytes of decoded pixels, so a hostile
// file cannot make the game allocate what it likes. Nothing here throws or logs: a
// failure is an empty result and the caller says what it was decoding.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/ThreadPool.h"

namespace engine {

class Picture;

inline constexpr int kMaxPngSide = 8192;
inline constexpr std::size_t kMaxPngBytes = std::size_t{64} << 20;

struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  ///< width x height x 4 bytes, rows top to bottom
};

/// Decode a PNG file to RGBA8; nothing on bad data or a picture over the limits. Any thread.
std::optional<DecodedImage> decodePng(std::span<const std::uint8_t> bytes);

/// Decode every file on the pool's threads and the caller's, the caller waiting; results in
/// input order, nothing where a file did not decode.
std::vector<std::optional<DecodedImage>> decodePngsInParallel(std::span<const std::vector<std::uint8_t>> files,
                                                              ThreadPool& pool = ThreadPool::shared());

/// Whether the bytes are a whole PNG file without decoding its pixels: the signature, every
/// chunk's length and checksum, a header first whose size decodePng accepts, picture data, and
/// the end chunk last. A file cut short or with a damaged byte fails; a file that passes can
/// still hold compressed data that does not inflate, which only a decode finds. Any thread.
bool isWholePng(std::span<const std::uint8_t> bytes);

/// Encode width x height pixels of 3 (RGB) or 4 (RGBA) bytes each, rows top to bottom, as
/// an 8-bit PNG of that many channels; empty when the arguments do not describe the
/// buffer or libpng fails. Any thread.
std::vector<std::uint8_t> encodePng(int width, int height, std::span<const std::uint8_t> pixels, int channels);

/// Encode a picture as RGBA, or as RGB with its alpha dropped (a screenshot has none);
/// empty on failure.
std::vector<std::uint8_t> encodePng(const Picture& picture, bool rgb);

}  // namespace engine
