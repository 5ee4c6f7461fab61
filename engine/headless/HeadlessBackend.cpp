/*
 * Records sounds instead of playing them, and draws only through an attached renderer.
 */
#include "engine/headless/HeadlessBackend.h"

#include "engine/Engine.h"
#include "engine/ui/AudioSource.h"

namespace engine {

void HeadlessAudio::play(const AudioSource& source) {
    const std::string clip = source.clip ? source.clip->name : std::string();
    played_.push_back({source.gameObject().name(), clip, source.loop, source.engine().time().frameCount});
    // No clip runs out here: even one that does not loop counts as playing until stop() erases it.
    playing_[&source] = clip;
}

void HeadlessAudio::stop(const AudioSource& source) { playing_.erase(&source); }

bool HeadlessAudio::isPlaying(const AudioSource& source) const { return playing_.count(&source) > 0; }

void HeadlessBackend::draw(Engine& engine) {
    if (!renderer_) return;
    renderer_->draw(engine, {focus_.current(engine), nullptr});
    lastDrawn_ = &engine;
}

std::shared_ptr<Picture> HeadlessBackend::readScreen() { return renderer_ ? renderer_->readScreen() : nullptr; }

std::shared_ptr<Picture> HeadlessBackend::readSceneOnly() {
    if (!renderer_ || !lastDrawn_) return nullptr;
    // Drawn afresh with empty highlights, so the focus that draw() passes along is not in this
    // picture.
    renderer_->draw(*lastDrawn_, {});
    return renderer_->readScreen();
}

}  // namespace engine
