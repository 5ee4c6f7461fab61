#pragma once
#include <memory>
#include <optional>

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
///
/// A turn shows or hides the face at once; what the player sees follows over a flip:
/// the back narrows to an edge and the face widens from it (face first when turning
/// back). The flip is drawn by scaling the tile's object, so nothing waits for it.
class Tile : public engine::Component {
public:
    engine::Handle<engine::PictureDisplay> _rawImage;
    engine::Handle<engine::Button> _btn;
    /// Identity of the picture dealt to this tile; equal identities make a pair.
    int instanceId = 0;
    /// Pressed in the attempt that is open now.
    bool isClicked = false;
    engine::Handle<GridHandller> _gridHandler;

    /// Seconds a flip lasts on screen, both halves together.
    static constexpr float kFlipSeconds = 0.15f;
    /// Seconds a matched tile's hop lasts, and how much it grows at its top.
    static constexpr float kBounceSeconds = 0.1f;
    static constexpr float kBounceGrowth = 0.08f;

    /// The write-only face: shows `picture` in the tile's picture display.
    void ImgTexture(std::shared_ptr<engine::Picture> picture);
    /// Makes the tile's button not pressable; a template may bind it to an event.
    void fillGridWithImage();
    /// Bound to the tile's button with the tile's own object: hands the press to the board.
    void OnButtonClick(engine::GameObject& tile);

    /// Turn the face up or down now, drawn as a flip unless the player reduces motion.
    void Turn(bool faceUp);
    /// A matched tile's hop, from now for kBounceSeconds; none when the player reduces motion.
    void Bounce();
    /// Seconds until the flip on screen is over; 0 when the tile is not turning.
    float flipSecondsLeft() const;

protected:
    void start() override;
    void update() override;

private:
    enum class Flip { None, Up, Down };

    GridHandller* board();
    engine::GameObject* face() const;
    engine::GameObject& turningFace();
    /// Scale the tile and its faces for where the flip and the hop are now.
    void pose();

    Flip flip_ = Flip::None;
    float flipAge_ = 0;
    /// Seconds into the hop; none without a hop.
    std::optional<float> hopAge_;
    /// A copy of the face, shown while a turning-back tile still shows its face: the
    /// face itself is hidden from the press on.
    engine::Handle<engine::GameObject> turningFace_;
};
