#include "engine/headless/HeadlessBackend.h"

#include "engine/Engine.h"
#include "engine/ui/AudioSource.h"

namespace engine {

void HeadlessAudio::play(const AudioSource& source) {
    const std::string clip = source.clip ? source.clip->name : std::string();
    played_.push_back({source.gameObject().name(), clip, source.loop, source.engine().time().frameCount});
    playing_[&source] = clip;
}

void HeadlessAudio::stop(const AudioSource& source) { playing_.erase(&source); }

bool HeadlessAudio::isPlaying(const AudioSource& source) const { return playing_.count(&source) > 0; }

}  // namespace engine
