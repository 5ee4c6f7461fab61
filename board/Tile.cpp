/*
 * Hands a tile's press to its board and animates the tile. Turn and Bounce start a flip and a hop,
 * update ages them by the frame time, and pose turns the ages into scales. The two run
 * independently and multiply on the width, so they may overlap.
 */
#include "board/Tile.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "board/GridHandller.h"
#include "engine/Engine.h"
#include "state/ReduceMotion.h"

void Tile::start() { board(); }

GridHandller* Tile::board() {
    // A press can reach a tile in the frame before its start, so the board is also looked up here.
    if (!_gridHandler) {
        engine::GameObject* parent = gameObject().parent();
        _gridHandler = parent ? parent->getComponent<GridHandller>() : nullptr;
    }
    return _gridHandler.get();
}

void Tile::ImgTexture(std::shared_ptr<engine::Picture> picture) {
    if (_rawImage) _rawImage->picture = std::move(picture);
}

void Tile::fillGridWithImage() {
    // Blocks presses only; a replay that reaches a tile blocked this way stops there.
    if (_btn) _btn->pressable = false;
}

void Tile::OnButtonClick(engine::GameObject& tile) {
    GridHandller* grid = board();
    if (!grid) {
        engine().log().warning("tile '{}' has no board to take its press", tile.name());
        return;
    }
    grid->MatchTiles(tile);
}

// ---------------------------------------------------------------- the flip and the hop

engine::GameObject* Tile::face() const { return gameObject().child(0); }

engine::GameObject& Tile::turningFace() {
    if (!turningFace_) {
        engine::GameObject& copy = gameObject().addChild("TurningFace");
        copy.setActive(false);
        copy.addComponent<engine::PictureDisplay>();
        turningFace_ = &copy;
    }
    return *turningFace_;
}

// The face is switched at once and only the scales lag behind. With reduced motion there is no
// flip, and pose sets the resting scales immediately.
void Tile::Turn(bool faceUp) {
    if (engine::GameObject* shown = face()) shown->setActive(faceUp);
    flip_ = ReduceMotion::isOn(engine()) ? Flip::None : faceUp ? Flip::Up : Flip::Down;
    flipAge_ = 0;
    // The real face is already hidden by now, so a copy with its rect, picture and colour stands
    // in while it turns away.
    if (flip_ == Flip::Down && _rawImage) {
        engine::GameObject& copy = turningFace();
        copy.rect = _rawImage->gameObject().rect;
        auto* display = copy.getComponent<engine::PictureDisplay>();
        display->picture = _rawImage->picture;
        display->color = _rawImage->color;
    }
    pose();
}

void Tile::Bounce() {
    if (!ReduceMotion::isOn(engine())) hopAge_ = 0;
}

float Tile::flipSecondsLeft() const { return flip_ == Flip::None ? 0.0f : std::max(0.0f, kFlipSeconds - flipAge_); }

void Tile::update() {
    if (flip_ == Flip::None && !hopAge_) return;
    const float frame = engine().time().deltaTime;
    if (flip_ != Flip::None) {
        flipAge_ += frame;
        if (flipAge_ >= kFlipSeconds) flip_ = Flip::None;
    }
    if (hopAge_) {
        *hopAge_ += frame;
        if (*hopAge_ >= kBounceSeconds) hopAge_.reset();
    }
    // Also runs on the frame that ends a flip or hop, which brings the scales back to 1.
    pose();
}

void Tile::pose() {
    float width = 1;      // of the whole tile
    float faceWidth = 1;  // of the face, within the tile
    bool showCopy = false;
    if (flip_ != Flip::None) {
        // The first half narrows what was showing to an edge, the second widens the other side.
        const float half = kFlipSeconds / 2;
        const bool firstHalf = flipAge_ < half;
        // The width is 0.5 at a quarter of kFlipSeconds, 0 at half and 0.5 again at three
        // quarters.
        width = std::clamp(firstHalf ? 1 - flipAge_ / half : (flipAge_ - half) / half, 0.0f, 1.0f);
        if (flip_ == Flip::Up && firstHalf) faceWidth = 0;  // still the back turning away
        if (flip_ == Flip::Down) showCopy = firstHalf;      // still the face turning away
    }
    float hop = 1;
    if (hopAge_) {
        // Half a sine wave: 1 at both ends, 1 + kBounceGrowth midway.
        hop = 1 + kBounceGrowth * std::sin(std::numbers::pi_v<float> * *hopAge_ / kBounceSeconds);
    }
    gameObject().scale = {width * hop, hop};
    if (engine::GameObject* shown = face()) shown->scale = {faceWidth, 1};
    // turningFace() creates the copy when there is none, so the check spares tiles that have never
    // turned down.
    if (turningFace_ || showCopy) turningFace().setActive(showCopy);
}
