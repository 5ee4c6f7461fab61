#include "engine/sdl/SdlAudio.h"

#include <algorithm>
#include <cmath>

#include <SDL.h>

#include "engine/AssetReader.h"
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
    for (auto& [name, chunk] : effects_) Mix_FreeChunk(chunk);
    for (auto& [name, loaded] : musics_) Mix_FreeMusic(loaded.track);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* SdlAudio::effect(const AssetReader& assets, const std::string& name) {
    if (auto it = effects_.find(name); it != effects_.end()) return it->second;
    // The mixer decodes an effect whole, so its bytes are not kept. It may leave the stream
    // it was given open when the bytes do not decode: this closes it either way.
    Mix_Chunk* chunk = nullptr;
    const auto bytes = assets.read(name);
    if (bytes) {
        if (SDL_RWops* in = SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size()))) {
            chunk = Mix_LoadWAV_RW(in, 0);
            SDL_RWclose(in);
        }
        if (!chunk) log_.error("sound: cannot load {} ({}); it will not play", name, Mix_GetError());
    }
    effects_[name] = chunk;
    return chunk;
}

Mix_Music* SdlAudio::music(const AssetReader& assets, const std::string& name) {
    if (auto it = musics_.find(name); it != musics_.end()) return it->second.track;
    // Music is decoded as it plays, from bytes kept for as long as the track is loaded.
    Loaded& loaded = musics_[name];
    if (auto bytes = assets.read(name)) {
        loaded.bytes = std::move(*bytes);
        if (SDL_RWops* in = SDL_RWFromConstMem(loaded.bytes.data(), static_cast<int>(loaded.bytes.size())))
            loaded.track = Mix_LoadMUS_RW(in, /*freesrc=*/1);
        if (!loaded.track) {
            log_.error("sound: cannot load {} ({}); it will not play", name, Mix_GetError());
            loaded.bytes.clear();
        }
    }
    return loaded.track;
}

void SdlAudio::play(const AudioSource& source) {
    if (!open_ || !source.clip) return;
    stop(source);  // a source plays one thing at a time: its new clip replaces the old
    const AssetReader& assets = source.engine().assets();
    const std::string name = source.clip->file.generic_string();
    if (source.loop) {
        Mix_Music* track = music(assets, name);
        if (!track) return;
        Mix_VolumeMusic(mixerVolume(source.volume));
        if (Mix_PlayMusic(track, -1) == 0) musicOwner_ = &source;
        return;
    }
    Mix_Chunk* chunk = effect(assets, name);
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
