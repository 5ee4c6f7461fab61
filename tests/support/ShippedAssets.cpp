#include "support/ShippedAssets.h"

namespace testsupport {

std::filesystem::path shippedStreamingAssets() { return std::filesystem::path(LUMAPIP_BINARY_DIR) / "StreamingAssets"; }

std::filesystem::path shippedPictures() { return shippedStreamingAssets() / "Images"; }

std::string pictureName(int n) { return std::to_string(n) + ".png"; }

void copyShippedPictures(const std::filesystem::path& textures, const std::set<int>& except) {
    std::filesystem::create_directories(textures);
    for (int n = 1; n <= 32; ++n) {
        if (!except.count(n)) std::filesystem::copy_file(shippedPictures() / pictureName(n), textures / pictureName(n));
    }
}

}  // namespace testsupport
