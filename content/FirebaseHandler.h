#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.h"

/// The tile pictures' download and disk cache. So far it reads cached pictures back; the
/// board creation uses nothing else.
class FirebaseHandler : public engine::Component {
public:
    /// All bytes of the cache file at `path`; nothing (logged) when its folder or the file
    /// is missing or cannot be read. Main thread.
    std::optional<std::vector<std::uint8_t>> loadImage(const std::string& path);
};
