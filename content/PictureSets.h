#pragma once
// The sets a board deals its pictures from: the animals (downloaded once into the picture
// cache), the food and the objects (shipped with the game, Images/<set>/1.png … 32.png in
// the streaming assets) and the player's own photos. The choice is kept in the preferences
// under "PictureSet" as the set's key. Every picture of a shipped set has a name, for the
// spoken game; own photos are named by their file names.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace engine {
class Engine;
}

enum class PictureSet { Animals, Food, Objects, Photos };

inline constexpr const char* kPictureSetPreference = "PictureSet";
/// The folder of the player's own photos, a path on the device.
inline constexpr const char* kPhotoFolderPreference = "PhotoFolder";
inline constexpr int kPicturesPerSet = 32;

struct PictureSetInfo {
    PictureSet set;
    std::string_view key;    ///< kept in the preferences and typed in the console: "food"
    std::string_view label;  ///< what the settings panel shows: "Food"
    /// Where the pictures ship in the streaming assets ("Images/food/"); empty for the animals
    /// (the picture cache) and the photos (the player's folder).
    std::string_view assetFolder;
};

/// Every set, in the order the settings panel steps through them.
const std::array<PictureSetInfo, 4>& pictureSets();
const PictureSetInfo& pictureSetInfo(PictureSet set);
/// The set of that key; nothing for an unknown one.
std::optional<PictureSet> pictureSetNamed(std::string_view key);

/// The chosen set; the animals when nothing or an unknown key is stored (logged).
PictureSet chosenPictureSet(engine::Engine& engine);
/// Keep the choice in the preferences; choosing the photos starts reading them.
void choosePictureSet(engine::Engine& engine, PictureSet set);
/// The stored photo folder; empty when none was given.
std::string photoFolder(engine::Engine& engine);
/// Keep the photo folder in the preferences; with the photos chosen, start reading it.
void choosePhotoFolder(engine::Engine& engine, const std::string& folder);
/// With the photos chosen, start reading them on a worker thread so that the next board
/// finds them ready (the menu does it when it starts).
void prepareChosenPictures(engine::Engine& engine);

/// The name of picture `number` (1 … 32) of a shipped set ("red apple"); for the photos, the
/// file name (without its extension) of that photo of the album read last, "picture N" for
/// a stand-in face. Empty for a number outside the set.
std::string pictureName(PictureSet set, int number);
