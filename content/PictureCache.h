#pragma once
// The tile-picture cache on the device: Textures/1.png ... 32.png in the data folder.

#include <filesystem>
#include <string>
#include <vector>

inline constexpr int kTilePictureCount = 32;

/// The cache file of picture n.
std::filesystem::path cachedPicturePath(const std::filesystem::path& dataFolder, int n);
/// The numbers of the pictures whose cache file is missing or does not decode, in order.
/// Decodes on several cores while the caller waits.
std::vector<int> missingPictures(const std::filesystem::path& dataFolder);
