#include "content/FetchTextures.h"

#include <cstdint>
#include <string>

#include "board/GridHandller.h"
#include "content/FallbackFace.h"
#include "content/FirebaseHandler.h"
#include "content/SetPictures.h"
#include "engine/Engine.h"
#include "engine/Picture.h"
#include "engine/Png.h"
#include "state/Globals.h"

void FetchTextures::awake() { FetchTextureFromPathToList(); }

void FetchTextures::FetchTextureFromPathToList() {
    // The food, the objects and the photos do not come from the cache.
    if (const PictureSet set = chosenPictureSet(engine()); set != PictureSet::Animals) {
        imgList = loadSetPictures(engine(), set);
        rememberSpokenNames(set, imgList);
        GridCreation();
        return;
    }
    const std::string folder = engine().paths().persistentData.string() + "/Textures/";
    std::vector<std::vector<std::uint8_t>> files(kPictureCount);
    for (int n = 1; n <= kPictureCount; ++n) {
        const std::string path = folder + std::to_string(n) + ".png";
        std::optional<std::vector<std::uint8_t>> bytes;
        if (_firebaseHandler) bytes = _firebaseHandler->loadImage(path);
        if (bytes) files[static_cast<std::size_t>(n - 1)] = std::move(*bytes);
    }

    // The step stays synchronous for the game, which waits here, but the decoding is
    // spread over the cores: it is most of the scene's start.
    auto decoded = engine::decodePngsInParallel(files);
    imgList.clear();
    for (int n = 1; n <= kPictureCount; ++n) {
        auto& image = decoded[static_cast<std::size_t>(n - 1)];
        if (!image) {
            // A blank face would pair up with every other blank face on sight; a numbered
            // one is a face of its own.
            engine().log().warning("tile picture {} is missing or does not decode: showing a numbered face instead", n);
            imgList.push_back(makeFallbackFace(n));
            continue;
        }
        // Made empty: the decoded file gives the picture its size.
        auto picture = engine::Picture::create(0, 0, std::to_string(n) + ".png");
        picture->setPixels(image->width, image->height, std::move(image->rgba));
        imgList.push_back(std::move(picture));
    }
    rememberSpokenNames(PictureSet::Animals, imgList);
    GridCreation();
}

void FetchTextures::GridCreation() {
    engine::GameObject* canvas = engine().find("Canvas");
    if (!canvas) {
        engine().log().error("FetchTextures: no \"Canvas\" to put the board on");
        return;
    }
    // An unknown grid name is logged by the engine and leaves the scene without a board.
    Grid = engine().instantiate("Prefabs/Grid/" + Globals::gridSize, canvas);
    if (!Grid) return;
    if (auto* board = Grid->getComponent<GridHandller>()) {
        board->GetRandomImagesFromDownloadedList(imgList);
    } else {
        engine().log().error("FetchTextures: the board '{}' has no GridHandller", Grid->name());
    }
}
