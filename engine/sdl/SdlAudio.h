#pragma once
// Sound through SDL_mixer. A looping source is music and plays on the mixer's music
// stream (one at a time: a new one replaces the old); every other source plays its clip
// on a free effect channel. A clip's file names a shipped asset ("Audio/click.wav"), read
// through the engine's asset reader and loaded once (WAV or OGG).
//
// Without a sound card the mixer is opened on SDL's dummy driver instead; if even that
// fails the game runs silent, said once in the log. A missing or unreadable clip is
// logged once and plays nothing. Main thread only.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <SDL_mixer.h>

#include "engine/Backend.h"

namespace engine {

class AssetReader;
class Log;

class SdlAudio : public AudioOutput {
public:
    explicit SdlAudio(Log& log);
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    void play(const AudioSource& source) override;
    void stop(const AudioSource& source) override;
    bool isPlaying(const AudioSource& source) const override;
    /// No device could be opened: play() does nothing.
    bool silent() const { return !open_; }

private:
    bool openMixer();
    Mix_Chunk* effect(const AssetReader& assets, const std::string& name);
    Mix_Music* music(const AssetReader& assets, const std::string& name);

    struct Loaded {
        Mix_Music* track = nullptr;
        std::vector<std::uint8_t> bytes;  // the mixer streams the track from these
    };

    Log& log_;
    bool open_ = false;
    // Loaded assets; a null entry remembers one that could not be loaded.
    std::map<std::string, Mix_Chunk*> effects_;
    std::map<std::string, Loaded> musics_;
    // Which source plays where. Sources are compared by address only, never used: a source
    // stops itself when it is disabled or destroyed, which removes it here.
    std::map<const AudioSource*, int> channelOf_;
    std::vector<const AudioSource*> channelOwner_;
    const AudioSource* musicOwner_ = nullptr;
};

}  // namespace engine
