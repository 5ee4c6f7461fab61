#pragma once
#include <memory>
#include <string_view>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/ui/AudioSource.h"

/// Picks and plays the short effects: a press, a matched pair, a missed pair, a won level.
/// One per scene, on the object named "Sounds". The background music plays from the
/// audio source of "Main Camera".
class SoundManager : public engine::Component {
public:
    std::shared_ptr<engine::AudioClip> click;
    std::shared_ptr<engine::AudioClip> match;
    std::shared_ptr<engine::AudioClip> unmatch;
    std::shared_ptr<engine::AudioClip> levelUp;
    /// The clip chosen by the last call; an object that no rule chooses for plays it again.
    std::shared_ptr<engine::AudioClip> playClip;

    /// Play the effect that `Obj`'s name and the word `str` ("match", "unmatch" or "")
    /// choose, from `Obj` itself. Nothing while sound is off.
    void PlaySound(engine::GameObject& Obj, std::string_view str);
    /// The click of a pressed menu or pop-up button, from the button itself; nothing while
    /// sound is off. The clip chosen by PlaySound stays as it was.
    void ButtonClick(engine::GameObject& button);
    /// Play the music while music is on, otherwise stop it.
    void BackgroundMusic();
};
