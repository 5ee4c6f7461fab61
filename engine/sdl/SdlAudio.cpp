#include "engine/sdl/SdlAudio.h"

#include <algorithm>
#include <cmath>

#include <SDL.h>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/ui/AudioSource.h"

namespace engine {

namespace {
constexpr int kEffectChannels = 16;

int mixerVolume(float volume) {
    if (std::isnan(volume)) return 0;
    return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}
}  // namespace

SdlAudio::SdlAudio(Log& log) : log_(log) {
    open_ = openMixer();
    if (!open_) {
        log_.warning("sound: no audio device could be opened ({}); the game runs silent", Mix_GetError());
        return;
    }
    Mix_Init(MIX_INIT_OGG);
    Mix_AllocateChannels(kEffectChannels);
    channelOwner_.assign(kEffectChannels, nullptr);
}

bool SdlAudio::openMixer() {
    const auto tryOpen = [] {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) == 0) return true;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    };
    if (tryOpen()) return true;
    // No sound card (a server, a container): the dummy driver keeps the mixer's timing
    // and bookkeeping, so the game behaves as it would with sound.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    if (tryOpen()) {
        log_.info("sound: no audio device; playing to SDL's dummy driver");
        return true;
    }
    return false;
}

SdlAudio::~SdlAudio() {
    if (!open_) return;
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    for (auto& [file, chunk] : effects_) Mix_FreeChunk(chunk);
    for (auto& [file, track] : musics_) Mix_FreeMusic(track);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::filesystem::path SdlAudio::locate(const AudioSource& source) const {
    const std::filesystem::path& file = source.clip->file;
    if (file.is_absolute()) return file;
    return source.engine().paths().streamingAssets / file;
}

Mix_Chunk* SdlAudio::effect(const std::filesystem::path& file) {
    if (auto it = effects_.find(file); it != effects_.end()) return it->second;
    // The mixer leaks the file handle it was given when a file does not decode: it gets a
    // handle it may not close, and this closes it either way.
    Mix_Chunk* chunk = nullptr;
    if (SDL_RWops* in = SDL_RWFromFile(file.c_str(), "rb")) {
        chunk = Mix_LoadWAV_RW(in, 0);
        SDL_RWclose(in);
    }
    if (!chunk) log_.error("sound: cannot load {} ({}); it will not play", file.string(), Mix_GetError());
    effects_[file] = chunk;
    return chunk;
}

Mix_Music* SdlAudio::music(const std::filesystem::path& file) {
    if (auto it = musics_.find(file); it != musics_.end()) return it->second;
    Mix_Music* track = Mix_LoadMUS(file.c_str());
    if (!track) log_.error("sound: cannot load {} ({}); it will not play", file.string(), Mix_GetError());
    musics_[file] = track;
    return track;
}

void SdlAudio::play(const AudioSource& source) {
    if (!open_ || !source.clip) return;
    stop(source);  // a source plays one thing at a time: its new clip replaces the old
    const std::filesystem::path file = locate(source);
    if (source.loop) {
        Mix_Music* track = music(file);
        if (!track) return;
        Mix_VolumeMusic(mixerVolume(source.volume));
        if (Mix_PlayMusic(track, -1) == 0) musicOwner_ = &source;
        return;
    }
    Mix_Chunk* chunk = effect(file);
    if (!chunk) return;
    const int channel = Mix_PlayChannel(-1, chunk, 0);
    if (channel < 0 || channel >= static_cast<int>(channelOwner_.size())) return;  // every channel busy: skip it
    Mix_Volume(channel, mixerVolume(source.volume));
    if (const AudioSource* previous = channelOwner_[static_cast<std::size_t>(channel)]) channelOf_.erase(previous);
    channelOwner_[static_cast<std::size_t>(channel)] = &source;
    channelOf_[&source] = channel;
}

void SdlAudio::stop(const AudioSource& source) {
    if (!open_) return;
    if (musicOwner_ == &source) {
        Mix_HaltMusic();
        musicOwner_ = nullptr;
    }
    if (auto it = channelOf_.find(&source); it != channelOf_.end()) {
        Mix_HaltChannel(it->second);
        channelOwner_[static_cast<std::size_t>(it->second)] = nullptr;
        channelOf_.erase(it);
    }
}

bool SdlAudio::isPlaying(const AudioSource& source) const {
    if (!open_) return false;
    if (musicOwner_ == &source) return Mix_PlayingMusic() != 0;
    auto it = channelOf_.find(&source);
    return it != channelOf_.end() && Mix_Playing(it->second) != 0;
}

}  // namespace engine
