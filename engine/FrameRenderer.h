#pragma once
// Something that can draw the scene into pixels and read them back. The SDL window has
// one of its own; the headless backend takes one only when asked (screenshots in tests and
// automation), so that the game's tests do not pay for drawing. The implementation lives
// in engine/sdl; this header keeps SDL out of everything above it.

#include <memory>

namespace engine {

class Engine;
class GameObject;
class Picture;

/// What a frame shows on top of the scene itself: the keyboard focus ring, and the pressed
/// look of the button a mouse or finger is holding down.
struct FrameHighlights {
    const GameObject* focused = nullptr;
    const GameObject* pressed = nullptr;
};

class FrameRenderer {
public:
    virtual ~FrameRenderer() = default;
    /// Draw the scene as it stands now. Main thread; the objects are only read.
    virtual void draw(Engine& engine, const FrameHighlights& highlights) = 0;
    /// The last drawn frame as an RGBA picture of the drawing's size in pixels, owned by the
    /// caller; nullptr when nothing was drawn or it cannot be read. Main thread.
    virtual std::shared_ptr<Picture> readScreen() = 0;
};

}  // namespace engine
