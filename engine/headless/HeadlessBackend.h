#pragma once
// The headless backend: frames of a fixed length, no window, no input of its own (the
// console and tests deliver presses through the engine), and sound recorded instead of
// played, so tests can say what would have been heard.
// Implements: frame timing, audio (recorded). Drawing and screen read-back: none yet.

#include <map>
#include <string>
#include <vector>

#include "engine/Backend.h"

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
    void draw(Engine&) override {}
    std::shared_ptr<Picture> readScreen() override { return nullptr; }
    void present() override {}
    AudioOutput& audio() override { return audio_; }
    HeadlessAudio& recorder() { return audio_; }

private:
    double frameSeconds_;
    HeadlessAudio audio_;
};

}  // namespace engine
