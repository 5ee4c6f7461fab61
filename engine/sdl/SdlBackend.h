#pragma once
// The SDL2 backend: a resizable, high-DPI window showing the game's portrait screen,
// frames paced by the display's refresh (or by sleeping to 60 Hz where vsync is missing, and
// after a frame that showed nothing new: a still screen is neither drawn nor presented again),
// mouse and touch presses, keyboard play, sound, and the drawn frame read back.
// Implements: frame timing, input (presses on release over the same button, like a phone;
// arrows, Enter/Space and Escape through KeyboardFocus), application pause and focus loss
// when the window is minimised or loses focus (and their return), drawing, screen read-back, audio (SdlAudio), window
// close. No SDL header here: the app includes it.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/Backend.h"
#include "engine/FrameRenderer.h"
#include "engine/KeyboardFocus.h"

namespace engine {

class AssetReader;
class Log;

class SdlBackend : public Backend {
public:
    /// Open the window (540 x 960, "Lumapip"). nullptr with the reason in *error when SDL
    /// cannot, or when there is no display to show it on. Text is drawn with the fonts of
    /// `assets`, read at once. `log` must outlive the backend.
    static std::unique_ptr<SdlBackend> create(const AssetReader& assets, Log& log, std::string* error);
    ~SdlBackend() override;
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    /// Waits for the frame's turn; returns the real seconds since the last frame, at most 0.1.
    double beginFrame() override;
    void pollInput(Engine& engine) override;
    void draw(Engine& engine) override;
    void drawEveryFrame(bool on) override;
    /// The window's pixels as drawn this frame; after present() the last drawn scene is
    /// drawn again first. The engine that drew last must still exist.
    std::shared_ptr<Picture> readScreen() override;
    std::shared_ptr<Picture> readSceneOnly() override;
    void present() override;
    AudioOutput& audio() override;
    bool quitRequested() const override;

    /// Frames shown so far; a frame that looks as the last one did is not shown again.
    std::uint64_t presentedFrames() const;

    /// The focus the arrow keys move; the console's `key` command uses it too.
    KeyboardFocus& keyboardFocus();

private:
    struct Parts;
    explicit SdlBackend(std::unique_ptr<Parts> parts);
    FrameHighlights highlights(Engine& engine);
    std::unique_ptr<Parts> parts_;
};

}  // namespace engine
