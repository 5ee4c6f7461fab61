#pragma once
// Sound through SDL_mixer. A looping source is music and plays on the mixer's music
// stream (one at a time: a new one replaces the old); every other source plays its clip
// on a free effect channel. Each file is loaded once (WAV or OGG). A clip file given as a
// relative path is looked for in the streaming-assets folder.
//
// Without a sound card the mixer is opened on SDL's dummy driver instead; if even that
// fails the game runs silent, said once in the log. A missing or unreadable clip is
// logged once and plays nothing. Main thread only.

#include <filesystem>
#include <map>
#include <vector>

#include <SDL_mixer.h>

#include "engine/Backend.h"

namespace engine {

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
    std::filesystem::path locate(const AudioSource& source) const;
    Mix_Chunk* effect(const std::filesystem::path& file);
    Mix_Music* music(const std::filesystem::path& file);

    Log& log_;
    bool open_ = false;
    // Loaded files; a null entry remembers a file that could not be loaded.
    std::map<std::filesystem::path, Mix_Chunk*> effects_;
    std::map<std::filesystem::path, Mix_Music*> musics_;
    // Which source plays where. Sources are compared by address only, never used: a source
    // stops itself when it is disabled or destroyed, which removes it here.
    std::map<const AudioSource*, int> channelOf_;
    std::vector<const AudioSource*> channelOwner_;
    const AudioSource* musicOwner_ = nullptr;
};

}  // namespace engine
