#pragma once
// The three folders the game uses: persistent data (records, cache, preferences, log),
// a temporary cache (share files), and streaming assets (what ships with the game).

#include <filesystem>

namespace engine {

struct Paths {
    std::filesystem::path persistentData;
    std::filesystem::path temporaryCache;
    std::filesystem::path streamingAssets;
};

}  // namespace engine
