/*
 * Numbers pictures from one process-wide counter and keeps each picture's width, height and pixel
 * buffer in step. After construction the size changes in setPixels() alone, which loadPng() calls
 * once decoding has succeeded, so a failed decode touches nothing.
 */
#include "engine/Picture.h"

#include <atomic>
#include <cassert>

#include "engine/Png.h"

namespace engine {

namespace {
std::atomic<int> nextPictureId{1};

// A side of zero or less means no bytes. The sides are widened before they are multiplied, so the
// product is not formed in int; 2 x 3 gives 24.
std::size_t byteCount(int width, int height) {
    if (width <= 0 || height <= 0) return 0;
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
}
}  // namespace

// Relaxed order is enough here: ids only have to differ, and no other data is published through
// the counter.
Picture::Picture(Key, int width, int height, std::string name)
    : id_(nextPictureId.fetch_add(1, std::memory_order_relaxed)),
      width_(width),
      height_(height),
      name_(std::move(name)),
      pixels_(byteCount(width, height), 0) {
    assert(width >= 0 && height >= 0 && "A picture cannot have a negative width or height.");
}

std::shared_ptr<Picture> Picture::create(int width, int height, std::string name) {
    return std::make_shared<Picture>(Key{}, width, height, std::move(name));
}

bool Picture::loadPng(std::span<const std::uint8_t> bytes) {
    auto decoded = decodePng(bytes);
    if (!decoded) return false;
    setPixels(decoded->width, decoded->height, std::move(decoded->rgba));
    return true;
}

void Picture::setPixels(int w, int h, std::vector<std::uint8_t> rgba) {
    assert(w >= 0 && h >= 0 && "A picture cannot have a negative width or height.");
    assert(rgba.size() == byteCount(w, h) && "setPixels needs exactly width x height x 4 bytes of RGBA.");
    // Without asserts the size still has to match the buffer, or a reader runs off its end.
    rgba.resize(byteCount(w, h));
    width_ = w;
    height_ = h;
    pixels_ = std::move(rgba);
}

}  // namespace engine
