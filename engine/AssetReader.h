#pragma once
// What ships with the game (pictures, sounds, fonts, the packaged record store) is read
// by name through an asset reader, never opened by path: on a desktop the assets are files
// in a folder, on a phone they sit inside the application package and need another reader.
// Names are relative, with '/' between folders ("Audio/click.wav").

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace engine {

class AssetReader {
public:
    virtual ~AssetReader() = default;
    /// The whole content of the named asset; nullopt (logged) when it is missing, cannot be
    /// read, or the name reaches outside the shipped assets. Any thread.
    virtual std::optional<std::vector<std::uint8_t>> read(std::string_view name) const = 0;
    /// Whether the named asset ships, without reading it. Any thread.
    virtual bool exists(std::string_view name) const = 0;
};

}  // namespace engine
