#pragma once
#include <memory>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "platform/play/Levels.h"

namespace engine {
class Picture;
}
class FirebaseHandler;

/// Builds the level's board when the game scene starts: reads the pictures of the chosen
/// set (the 32 cached animals, a shipped set or the player's photos), creates the board of
/// the chosen grid under "Canvas" and hands it the pictures, all before the board's own start.
class FetchTextures : public engine::Component {
public:
    static constexpr int kPictureCount = play::kPictureCount;

    /// Reads the cache files through its file reader.
    engine::Handle<FirebaseHandler> _firebaseHandler;
    /// The set's pictures in file order: entry k is the picture of file k + 1.
    std::vector<std::shared_ptr<engine::Picture>> imgList;
    /// The board made for this level.
    engine::Handle<engine::GameObject> Grid;

    /// Read and decode the cache into imgList, then create the board. A file that is
    /// missing or does not decode gives a fallback face of its number (logged), so every
    /// entry is a face of its own.
    void FetchTextureFromPathToList();
    /// Create the board named by the chosen grid and deal it the pictures.
    void GridCreation();

protected:
    void awake() override;
};
