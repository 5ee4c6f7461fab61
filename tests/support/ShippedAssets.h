#pragma once
// What the build puts beside the game for it to read (the streaming-assets folder), as
// tests and benchmarks find it, and copies of it for a data folder of their own.

#include <filesystem>
#include <set>
#include <string>

namespace engine {
class AssetReader;
}

namespace testsupport {

/// The build's streaming-assets folder: the packaged record store and the 32 tile pictures.
std::filesystem::path shippedStreamingAssets();
/// A reader of the build's shipped assets (its refusals go to a log of its own), for the
/// renderers' fonts.
const engine::AssetReader& shippedAssets();
/// The 32 tile pictures the project ships: what the local file store serves.
std::filesystem::path shippedPictures();
/// "n.png", the name of tile picture n in the store and in the picture cache.
std::string pictureName(int n);
/// Copies the shipped pictures 1 ... 32 into `textures` (made when missing), all but `except`.
void copyShippedPictures(const std::filesystem::path& textures, const std::set<int>& except = {});

}  // namespace testsupport
