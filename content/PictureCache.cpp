#include "content/PictureCache.h"

#include <optional>

#include "engine/AtomicFile.h"
#include "engine/Png.h"

std::filesystem::path cachedPicturePath(const std::filesystem::path& dataFolder, int n) {
    return dataFolder / "Textures" / (std::to_string(n) + ".png");
}

std::vector<int> missingPictures(const std::filesystem::path& dataFolder) {
    std::vector<std::vector<std::uint8_t>> files;
    std::vector<bool> present;
    for (int n = 1; n <= kTilePictureCount; ++n) {
        auto bytes = engine::readFile(cachedPicturePath(dataFolder, n));
        present.push_back(bytes.has_value());
        files.push_back(bytes ? std::move(*bytes) : std::vector<std::uint8_t>{});
    }
    const auto decoded = engine::decodePngsInParallel(files);
    std::vector<int> missing;
    for (int n = 1; n <= kTilePictureCount; ++n) {
        const auto i = static_cast<std::size_t>(n - 1);
        if (!present[i] || !decoded[i]) missing.push_back(n);
    }
    return missing;
}
