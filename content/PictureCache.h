#pragma once
// The tile-picture cache on the device: Textures/1.png ... 32.png in the data folder.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

inline constexpr int kTilePictureCount = 32;
/// The largest cache file read: no PNG the game can decode needs more (a file compresses its
/// decoded pixels, which are at most engine::kMaxPngBytes).
inline constexpr std::uint64_t kMaxCachedPictureBytes = std::uint64_t{64} << 20;

/// The cache file of picture n.
std::filesystem::path cachedPicturePath(const std::filesystem::path& dataFolder, int n);
/// Whether the cache file of picture n is there and a whole PNG file (see engine::isWholePng).
bool isCachedPictureWhole(const std::filesystem::path& dataFolder, int n);
/// The numbers of the pictures whose cache file is missing, cut short or damaged, in order.
std::vector<int> missingPictures(const std::filesystem::path& dataFolder);
