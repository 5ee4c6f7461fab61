/*
 * Forwards playback to the engine's audio backend, with this source as the handle; disabling or
 * destroying the component stops its sound.
 */
#include "engine/ui/AudioSource.h"

#include "engine/Engine.h"

namespace engine {

void AudioSource::play() {
    if (!clip) return;
    engine().backend().audio().play(*this);
}

void AudioSource::stop() { engine().backend().audio().stop(*this); }

bool AudioSource::isPlaying() const { return engine().backend().audio().isPlaying(*this); }

void AudioSource::onDisable() { stop(); }

void AudioSource::onDestroy() { stop(); }

}  // namespace engine
