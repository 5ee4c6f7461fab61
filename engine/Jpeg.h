#pragma once
// JPEG decode through libjpeg-turbo. The header is read first and a file announcing more
// than kMaxJpegSide pixels a side is refused before any pixel is decoded. A large picture
// may be decoded at a fraction of its size (libjpeg's own 1/2, 1/4 or 1/8 scaling) when
// the caller needs only a smaller one; what is decoded never exceeds kMaxPngBytes. Nothing
// here throws or logs: a failure is an empty result and the caller says what it was decoding.

#include <cstdint>
#include <optional>
#include <span>

#include "engine/Png.h"

namespace engine {

inline constexpr int kMaxJpegSide = 20000;

/// Whether the bytes start as a JPEG file does (the SOI marker).
bool looksLikeJpeg(std::span<const std::uint8_t> bytes);

/// Decode a JPEG to RGBA8 (opaque). With `atLeast` > 0 the picture may come out smaller
/// than stored, but its shorter side stays at least `atLeast` (or the stored size, when
/// that is smaller). Nothing on bad data or a picture over the limits. Any thread.
std::optional<DecodedImage> decodeJpeg(std::span<const std::uint8_t> bytes, int atLeast = 0);

}  // namespace engine
