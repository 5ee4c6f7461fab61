/*
 * Ties each picture set to its key, label, asset folder and names, and keeps the player's choice
 * of set and photo folder in the preferences. The choice is read from the preferences again at
 * each question, so a stored change counts at once. Both setters store first and then call
 * prepareChosenPictures, which reads the stored values back and starts the album when the photos
 * are chosen. Names of shipped sets come from fixed tables, those of photos from the album.
 */
#include "content/PictureSets.h"

#include "content/PhotoAlbum.h"
#include "engine/Engine.h"
#include "engine/English.h"
#include "engine/Log.h"
#include "engine/Preferences.h"

namespace {

using engine::english;
using Names = std::array<std::string_view, kPicturesPerSet>;

// In file order, as tools/make-tile-pictures.sh draws them.
constexpr Names kAnimalNames{
    english("elephant"), english("giraffe"),   english("turtle"), english("octopus"),  english("crab"),
    english("honeybee"), english("butterfly"), english("snail"),  english("ladybird"), english("penguin"),
    english("owl"),      english("flamingo"),  english("parrot"), english("dolphin"),  english("tropical fish"),
    english("blowfish"), english("crocodile"), english("snake"),  english("hedgehog"), english("rabbit"),
    english("unicorn"),  english("camel"),     english("pig"),    english("rooster"),  english("swan"),
    english("chick"),    english("sloth"),     english("skunk"),  english("dinosaur"), english("spider"),
    english("peacock"),  english("seal"),
};
// An entry's place is its picture number less one: "cherries" at index 5 names picture 6. Moving
// an entry puts names on the wrong images, and a table with too few entries still compiles, with
// empty names at its end.
constexpr Names kFoodNames{
    english("apple"),    english("banana"),    english("grapes"),  english("watermelon"), english("strawberry"),
    english("cherries"), english("pineapple"), english("lemon"),   english("pear"),       english("carrot"),
    english("corn"),     english("broccoli"),  english("chilli"),  english("avocado"),    english("aubergine"),
    english("bread"),    english("croissant"), english("cheese"),  english("pizza"),      english("hamburger"),
    english("hot dog"),  english("taco"),      english("cake"),    english("doughnut"),   english("cookie"),
    english("lollipop"), english("ice cream"), english("popcorn"), english("pretzel"),    english("sushi"),
    english("coconut"),  english("mushroom"),
};
constexpr Names kObjectNames{
    english("umbrella"),  english("key"),        english("light bulb"), english("alarm clock"), english("scissors"),
    english("hammer"),    english("guitar"),     english("trumpet"),    english("ball"),        english("balloon"),
    english("kite"),      english("teddy bear"), english("crayon"),     english("paintbrush"),  english("backpack"),
    english("glasses"),   english("crown"),      english("lipstick"),   english("drawing pin"), english("rocket"),
    english("bicycle"),   english("anchor"),     english("magnet"),     english("telescope"),   english("camera"),
    english("telephone"), english("bell"),       english("compass"),    english("teapot"),      english("envelope"),
    english("hourglass"), english("paperclip"),
};

// The keys are what players have stored: renaming one makes their choice unknown, and they get the
// animals. The animals stay first because pictureSetInfo falls back to the front entry.
constexpr std::array<PictureSetInfo, 4> kSets{{
    {PictureSet::Animals, "animals", english("Animals"), ""},
    {PictureSet::Food, "food", english("Food"), "Images/food/"},
    {PictureSet::Objects, "objects", english("Objects"), "Images/objects/"},
    {PictureSet::Photos, "photos", english("My photos"), ""},
}};

// Null means the set has no table, which sends pictureName to the photo album instead.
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

// Searches by the set's value rather than using it as an index, so the order of kSets can differ
// from the order of the enum.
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

// An empty preference is the normal first run and passes silently, while an unknown key is logged.
// The stored text is left as it is, so the warning comes back at each call until a set is chosen.
PictureSet chosenPictureSet(engine::Engine& engine) {
    const std::string stored = engine.preferences().getString(kPictureSetPreference);
    if (stored.empty()) return PictureSet::Animals;
    if (auto set = pictureSetNamed(stored)) return *set;
    engine.log().warning("unknown picture set {} in the preferences: dealing the animals", engine::quote(stored));
    return PictureSet::Animals;
}

void choosePictureSet(engine::Engine& engine, PictureSet set) {
    // Stored before preparing, because prepareChosenPictures takes the set from the preferences
    // and would otherwise act on the old one.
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

// Numbers count from 1, so 32 reads index 31; 0 and 33 are turned away before they can index
// outside the table.
std::string pictureName(PictureSet set, int number) {
    if (number < 1 || number > kPicturesPerSet) return {};
    if (const Names* names = namesOf(set)) return std::string((*names)[static_cast<std::size_t>(number - 1)]);
    return PhotoAlbum::nameOfLastRead(number);
}
