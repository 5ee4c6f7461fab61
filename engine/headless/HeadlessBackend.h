#pragma once
// The headless backend: frames of a fixed length, no window, no input of its own (the
// console and tests deliver presses through the engine), and sound recorded instead of
// played, so tests can say what would have been heard.
// Implements: frame timing, audio (recorded), keyboard focus (moved by the console).
// Drawing and screen read-back only with a frame renderer attached (screenshots).

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Backend.h"
#include "engine/FrameRenderer.h"
#include "engine/KeyboardFocus.h"

namespace engine {

struct PlayedSound {
    std::string object;  ///< name of the object whose source played
    std::string clip;    ///< name of the clip
    bool loop = false;
    std::uint64_t frame = 0;
};

class HeadlessAudio : public AudioOutput {
public:
    void play(const AudioSource& source) override;
    void stop(const AudioSource& source) override;
    bool isPlaying(const AudioSource& source) const override;

    /// Everything played so far, oldest first.
    const std::vector<PlayedSound>& played() const { return played_; }
    void clear() { played_.clear(); }

private:
    std::vector<PlayedSound> played_;
    std::map<const AudioSource*, std::string> playing_;
};

class HeadlessBackend : public Backend {
public:
    explicit HeadlessBackend(double frameSeconds = 1.0 / 60.0) : frameSeconds_(frameSeconds) {}

    double beginFrame() override { return frameSeconds_; }
    void pollInput(Engine&) override {}
    /// Draws only with a frame renderer attached.
    void draw(Engine& engine) override;
    /// The last frame the attached renderer drew; nullptr without one.
    std::shared_ptr<Picture> readScreen() override;
    std::shared_ptr<Picture> readSceneOnly() override;
    void present() override {}
    AudioOutput& audio() override { return audio_; }
    HeadlessAudio& recorder() { return audio_; }

    /// Draw every frame from now on with this renderer, which the backend owns.
    void setFrameRenderer(std::unique_ptr<FrameRenderer> renderer) { renderer_ = std::move(renderer); }
    FrameRenderer* frameRenderer() const { return renderer_.get(); }
    /// The focus that the console's keys move, drawn as a ring when a renderer draws.
    KeyboardFocus& keyboardFocus() { return focus_; }

private:
    double frameSeconds_;
    HeadlessAudio audio_;
    KeyboardFocus focus_;
    std::unique_ptr<FrameRenderer> renderer_;
    Engine* lastDrawn_ = nullptr;  ///< the engine of the last draw; it outlives its frames
};

}  // namespace engine
