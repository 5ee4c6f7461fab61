#pragma once
// What a backend gives the engine: the length of each frame, input, drawing, the drawn
// frame read back, and sound. Two implement it: headless (tests, automation, benchmarks)
// and SDL2 (a real window). The engine runs the same frame on either.

#include <memory>

namespace engine {

class AudioSource;
class Engine;
class Picture;

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    /// Start the source's clip from the beginning (replacing what that source played).
    virtual void play(const AudioSource& source) = 0;
    virtual void stop(const AudioSource& source) = 0;
    virtual bool isPlaying(const AudioSource& source) const = 0;
};

class Backend {
public:
    virtual ~Backend() = default;
    /// Real seconds the frame about to run lasts (headless: a fixed 1/60).
    virtual double beginFrame() = 0;
    /// Turn the platform's input into engine presses and pause notifications.
    virtual void pollInput(Engine& engine) = 0;
    /// Draw the current scene (the headless backend may skip it or draw into memory).
    virtual void draw(Engine& engine) = 0;
    /// The frame as last drawn, RGBA; nullptr when nothing can be read back.
    virtual std::shared_ptr<Picture> readScreen() = 0;
    /// The scene drawn again as it stands, without the keyboard focus ring or a held button's
    /// look: what a shared screenshot shows. RGBA; nullptr when nothing can be drawn. The
    /// drawing replaces the frame that was to be shown, so call it after the frame's draw.
    virtual std::shared_ptr<Picture> readSceneOnly() = 0;
    /// Draw every frame in full, changed or not, until turned off: how the drawing is timed
    /// (the console's `frames N drawn`). A backend that draws every frame anyway ignores it.
    virtual void drawEveryFrame(bool on) { (void)on; }
    /// Show the drawn frame; called after the end-of-frame routines.
    virtual void present() = 0;
    virtual AudioOutput& audio() = 0;
    /// The player closed the window.
    virtual bool quitRequested() const { return false; }
};

}  // namespace engine
