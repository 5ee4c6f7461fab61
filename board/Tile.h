#pragma once
#include <memory>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/PictureDisplay.h"

namespace engine {
class Picture;
}
class GridHandller;

/// One tile of a board. Its object carries a button, a background image and this
/// component; its first child, the picture child, shows the tile's face. The tile is
/// face up exactly while the picture child is shown.
class Tile : public engine::Component {
public:
    engine::Handle<engine::PictureDisplay> _rawImage;
    engine::Handle<engine::Button> _btn;
    /// Identity of the picture dealt to this tile; equal identities make a pair.
    int instanceId = 0;
    /// Pressed in the attempt that is open now.
    bool isClicked = false;
    engine::Handle<GridHandller> _gridHandler;

    /// The write-only face: shows `picture` in the tile's picture display.
    void ImgTexture(std::shared_ptr<engine::Picture> picture);
    /// Makes the tile's button not pressable; a template may bind it to an event.
    void fillGridWithImage();
    /// Bound to the tile's button with the tile's own object: hands the press to the board.
    void OnButtonClick(engine::GameObject& tile);

protected:
    void start() override;

private:
    GridHandller* board();
};
