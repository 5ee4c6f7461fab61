#include "content/PictureSets.h"

#include "content/PhotoAlbum.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Preferences.h"

namespace {

using Names = std::array<std::string_view, kPicturesPerSet>;

// In file order, as tools/make-tile-pictures.sh draws them.
constexpr Names kAnimalNames{
    "elephant",  "giraffe", "turtle",   "octopus",  "crab",     "honeybee", "butterfly",     "snail",
    "ladybird",  "penguin", "owl",      "flamingo", "parrot",   "dolphin",  "tropical fish", "blowfish",
    "crocodile", "snake",   "hedgehog", "rabbit",   "unicorn",  "camel",    "pig",           "rooster",
    "swan",      "chick",   "sloth",    "skunk",    "dinosaur", "spider",   "peacock",       "seal",
};
constexpr Names kFoodNames{
    "apple",     "banana",   "grapes",    "watermelon", "strawberry", "cherries", "pineapple", "lemon",
    "pear",      "carrot",   "corn",      "broccoli",   "chilli",     "avocado",  "aubergine", "bread",
    "croissant", "cheese",   "pizza",     "hamburger",  "hot dog",    "taco",     "cake",      "doughnut",
    "cookie",    "lollipop", "ice cream", "popcorn",    "pretzel",    "sushi",    "coconut",   "mushroom",
};
constexpr Names kObjectNames{
    "umbrella", "key",       "light bulb",  "alarm clock", "scissors", "hammer",     "guitar",    "trumpet",
    "ball",     "balloon",   "kite",        "teddy bear",  "crayon",   "paintbrush", "backpack",  "glasses",
    "crown",    "lipstick",  "drawing pin", "rocket",      "bicycle",  "anchor",     "magnet",    "telescope",
    "camera",   "telephone", "bell",        "compass",     "teapot",   "envelope",   "hourglass", "paperclip",
};

constexpr std::array<PictureSetInfo, 4> kSets{{
    {PictureSet::Animals, "animals", "Animals", ""},
    {PictureSet::Food, "food", "Food", "Images/food/"},
    {PictureSet::Objects, "objects", "Objects", "Images/objects/"},
    {PictureSet::Photos, "photos", "My photos", ""},
}};

const Names* namesOf(PictureSet set) {
    switch (set) {
        case PictureSet::Animals:
            return &kAnimalNames;
        case PictureSet::Food:
            return &kFoodNames;
        case PictureSet::Objects:
            return &kObjectNames;
        case PictureSet::Photos:
            break;
    }
    return nullptr;
}

}  // namespace

const std::array<PictureSetInfo, 4>& pictureSets() { return kSets; }

const PictureSetInfo& pictureSetInfo(PictureSet set) {
    for (const auto& info : kSets) {
        if (info.set == set) return info;
    }
    return kSets.front();
}

std::optional<PictureSet> pictureSetNamed(std::string_view key) {
    for (const auto& info : kSets) {
        if (info.key == key) return info.set;
    }
    return std::nullopt;
}

PictureSet chosenPictureSet(engine::Engine& engine) {
    const std::string stored = engine.preferences().getString(kPictureSetPreference);
    if (stored.empty()) return PictureSet::Animals;
    if (auto set = pictureSetNamed(stored)) return *set;
    engine.log().warning("unknown picture set {} in the preferences: dealing the animals", engine::quote(stored));
    return PictureSet::Animals;
}

void choosePictureSet(engine::Engine& engine, PictureSet set) {
    engine.preferences().setString(kPictureSetPreference, pictureSetInfo(set).key);
    prepareChosenPictures(engine);
}

std::string photoFolder(engine::Engine& engine) { return engine.preferences().getString(kPhotoFolderPreference); }

void choosePhotoFolder(engine::Engine& engine, const std::string& folder) {
    engine.preferences().setString(kPhotoFolderPreference, folder);
    prepareChosenPictures(engine);
}

void prepareChosenPictures(engine::Engine& engine) {
    if (chosenPictureSet(engine) != PictureSet::Photos) return;
    const std::string folder = photoFolder(engine);
    if (!folder.empty()) PhotoAlbum::startReading(folder);
}

std::string pictureName(PictureSet set, int number) {
    if (number < 1 || number > kPicturesPerSet) return {};
    if (const Names* names = namesOf(set)) return std::string((*names)[static_cast<std::size_t>(number - 1)]);
    return PhotoAlbum::nameOfLastRead(number);
}
