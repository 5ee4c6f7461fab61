#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include "engine/Component.h"

namespace engine {

/// A sound the game can play: a name and the shipped asset that holds it ("Audio/click.wav").
struct AudioClip {
    std::string name;
    std::filesystem::path file;  ///< relative to the shipped assets
};

/// Plays a clip from its object. The backend does the playing (or, headless, records it).
class AudioSource : public Component {
public:
    std::shared_ptr<AudioClip> clip;
    bool loop = false;
    float volume = 1;

    void play();
    void stop();
    bool isPlaying() const;

protected:
    void onDisable() override;
    void onDestroy() override;
};

}  // namespace engine
