/*
 * Locates the streaming-assets folder under the build directory compiled in as LUMAPIP_BINARY_DIR,
 * and reads or copies from it.
 */
#include "support/ShippedAssets.h"

#include "engine/FolderAssetReader.h"
#include "engine/Log.h"

namespace testsupport {

std::filesystem::path shippedStreamingAssets() { return std::filesystem::path(LUMAPIP_BINARY_DIR) / "StreamingAssets"; }

const engine::AssetReader& shippedAssets() {
    // Declared before the reader that is given it, so it is built first and destroyed last.
    static engine::Log log;
    static const engine::FolderAssetReader reader(shippedStreamingAssets(), log);
    return reader;
}

std::filesystem::path shippedPictures() { return shippedStreamingAssets() / "Images"; }

std::string pictureName(int n) { return std::to_string(n) + ".png"; }

void copyShippedPictures(const std::filesystem::path& textures, const std::set<int>& except) {
    std::filesystem::create_directories(textures);
    for (int n = 1; n <= 32; ++n) {
        // copy_file throws when the target exists, so `textures` must not already hold these
        // names.
        if (!except.count(n)) std::filesystem::copy_file(shippedPictures() / pictureName(n), textures / pictureName(n));
    }
}

}  // namespace testsupport
