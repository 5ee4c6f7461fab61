#pragma once
// The player's settings that the device keeps, as one table: the settings panel and the
// console's `set` change them through the same entries. Each entry reads and writes its
// preference through the setting's own functions, so that a change takes effect as it does
// from the panel (the text size is redrawn at once, the photos start loading).

#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Engine;
}

struct PlayerSetting {
    std::string_view name;    ///< as typed: "pictureSet"
    std::string_view values;  ///< the values it takes, as a usage line shows them: "on|off"
    /// Take the value; false (nothing changed) when it is not one of the setting's values.
    bool (*apply)(engine::Engine& engine, const std::string& value);
    /// The value in force, in the words apply takes.
    std::string (*current)(engine::Engine& engine);
};

/// Every setting, in the order `help` lists them.
const std::vector<PlayerSetting>& playerSettings();
/// The setting of that name; nullptr for an unknown one.
const PlayerSetting* playerSetting(std::string_view name);
