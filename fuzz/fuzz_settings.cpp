// The settings file (--settings FILE), checked as the game checks it at start-up.

#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "platform/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const platform::SettingsLoad load = platform::parseSettings(fuzz::asText(data, size));
    if (load.settings) platform::describeSettings(*load.settings);
    return 0;
}
