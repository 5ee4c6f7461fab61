/*
 * Turns a shipped set's files or the player's photos into engine pictures, and answers by which
 * name a dealt picture is spoken. loadSetPictures builds the list; rememberSpokenNames then files
 * a name under each picture's id, and both name lookups look there first. A picture without an
 * entry is named from its own label. The names sit in one map without a lock, which is why they
 * belong to a single thread.
 */
#include "content/SetPictures.h"

#include <map>

#include "content/FallbackFace.h"
#include "content/PhotoAlbum.h"
#include "engine/AssetReader.h"
#include "engine/Engine.h"
#include "engine/FillIn.h"
#include "engine/Log.h"
#include "engine/Picture.h"
#include "engine/Png.h"

namespace {

// Keyed by picture id. Names are kept as pictureName gives them; spokenNameIn translates them when
// asked.
std::map<int, std::string> spokenNames;  // main thread
bool spokenNamesAreTheSets = false;      // false for photos: their names are the player's

// makeFallbackFace names its faces "fallback N".
constexpr std::string_view kFallbackPrefix = "fallback ";

bool isNumberedFace(const engine::Picture& picture) { return picture.name().starts_with(kFallbackPrefix); }

// Takes the pixels out of `image`, so the caller's copy is used up. The picture starts at size 0
// by 0 and gets its real size with the pixels.
std::shared_ptr<engine::Picture> pictureOf(engine::DecodedImage image, const std::string& name) {
    auto picture = engine::Picture::create(0, 0, name);
    picture->setPixels(image.width, image.height, std::move(image.rgba));
    return picture;
}

// Reads all files first and decodes them together. An unreadable file leaves an empty entry, so
// slot n - 1 belongs to picture n throughout.
SetPictureList shippedPictures(engine::Engine& engine, const PictureSetInfo& info) {
    std::vector<std::vector<std::uint8_t>> files(kPicturesPerSet);
    for (int n = 1; n <= kPicturesPerSet; ++n) {
        if (auto bytes = engine.assets().read(std::string(info.assetFolder) + std::to_string(n) + ".png")) {
            files[static_cast<std::size_t>(n - 1)] = std::move(*bytes);
        }
    }
    auto decoded = engine::decodePngsInParallel(files);
    SetPictureList pictures;
    for (int n = 1; n <= kPicturesPerSet; ++n) {
        auto& image = decoded[static_cast<std::size_t>(n - 1)];
        if (!image) {
            engine.log().warning("picture {} of the {} is missing or does not decode: showing a numbered face instead",
                                 n, info.key);
            // The face fills the slot instead of being skipped, or each later picture would get
            // the name of the one before it.
            pictures.push_back(makeFallbackFace(n));
            continue;
        }
        pictures.push_back(pictureOf(std::move(*image), std::string(info.key) + "/" + std::to_string(n) + ".png"));
    }
    return pictures;
}

SetPictureList photoPictures(engine::Engine& engine) {
    const std::string folder = photoFolder(engine);
    if (folder.empty()) {
        engine.log().warning("no photo folder chosen: the board shows numbered faces");
        return {};
    }
    SetPictureList pictures;
    for (auto& photo : PhotoAlbum::take(folder, engine.log())) {
        pictures.push_back(pictureOf(std::move(photo.square), "photo " + photo.name));
    }
    return pictures;
}

}  // namespace

SetPictureList loadSetPictures(engine::Engine& engine, PictureSet set) {
    if (set == PictureSet::Photos) return photoPictures(engine);
    return shippedPictures(engine, pictureSetInfo(set));
}

void rememberSpokenNames(PictureSet set, const SetPictureList& pictures) {
    spokenNames.clear();
    spokenNamesAreTheSets = set != PictureSet::Photos;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        // A skipped entry still counts: with a face at index 4, the picture at index 5 is named as
        // picture 6.
        if (!pictures[i] || isNumberedFace(*pictures[i])) continue;
        spokenNames[pictures[i]->id()] = pictureName(set, static_cast<int>(i) + 1);
    }
}

std::string spokenNameOf(const engine::Picture& picture) {
    if (auto it = spokenNames.find(picture.id()); it != spokenNames.end()) return it->second;
    if (isNumberedFace(picture)) return "number " + picture.name().substr(kFallbackPrefix.size());
    return picture.name();
}

// Only the pattern "number {}" is translated and the digits are filled in afterwards, so "fallback
// 7" needs no translation of its own.
std::string spokenNameIn(const engine::Engine& engine, const engine::Picture& picture) {
    if (auto it = spokenNames.find(picture.id()); it != spokenNames.end()) {
        return spokenNamesAreTheSets ? engine.translate(it->second) : it->second;
    }
    if (isNumberedFace(picture)) {
        return engine::fillIn(engine.translate("number {}"), {picture.name().substr(kFallbackPrefix.size())});
    }
    return picture.name();
}
