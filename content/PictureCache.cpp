#include "content/PictureCache.h"

#include "engine/AtomicFile.h"
#include "engine/Png.h"

std::filesystem::path cachedPicturePath(const std::filesystem::path& dataFolder, int n) {
    return dataFolder / "Textures" / (std::to_string(n) + ".png");
}

bool isCachedPictureWhole(const std::filesystem::path& dataFolder, int n) {
    const auto bytes = engine::readFile(cachedPicturePath(dataFolder, n), kMaxCachedPictureBytes);
    return bytes && engine::isWholePng(*bytes);
}

std::vector<int> missingPictures(const std::filesystem::path& dataFolder) {
    // The files are written without waiting for the disk, so a power cut can leave one empty
    // or cut short: every chunk's checksum finds that without decoding a pixel.
    std::vector<int> missing;
    for (int n = 1; n <= kTilePictureCount; ++n) {
        if (!isCachedPictureWhole(dataFolder, n)) missing.push_back(n);
    }
    return missing;
}
