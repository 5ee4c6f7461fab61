// The preference file (prefs.json) as the game finds it at start: read, and one value
// written back, as the first frame of the menu does.

#include <cstddef>
#include <cstdint>
#include <fstream>

#include "FuzzSupport.h"
#include "engine/Log.h"
#include "engine/Preferences.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto folder = fuzz::scratchFolder() / "prefs";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "prefs.json", std::ios::binary).write(reinterpret_cast<const char*>(data), size);
    engine::Log log;
    engine::Preferences prefs(folder / "prefs.json", log);
    prefs.hasKey("USERID");
    prefs.getString("USERID");
    prefs.getInt("DownloadStatus");
    prefs.setString("Probe", "written");
    return 0;
}
