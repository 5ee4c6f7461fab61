// A PNG from the picture cache (Textures/N.png) or any downloaded body: decoded, and a
// decoded picture encoded again.

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/Png.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto decoded = engine::decodePng(std::span<const std::uint8_t>(data, size));
    if (decoded && static_cast<long>(decoded->width) * decoded->height <= 512 * 512) {
        engine::encodePng(decoded->width, decoded->height, decoded->rgba, 4);
    }
    return 0;
}
