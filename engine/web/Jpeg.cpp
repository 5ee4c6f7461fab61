// The web build carries no JPEG decoder: the browser's own decodes only asynchronously on
// the page, and the game's pictures are PNGs. A photo offered as JPEG is refused as
// undecodable, the same outcome as a damaged file.

#include "engine/Jpeg.h"

namespace engine {

bool looksLikeJpeg(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

std::optional<DecodedImage> decodeJpeg(std::span<const std::uint8_t>, int) { return std::nullopt; }

}  // namespace engine
