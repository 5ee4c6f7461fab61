/*
 * Chooses a clip by object name and plays it from an AudioSource on that same object, adding one
 * when there is none. Both effect methods check Globals::sound first, while the music follows
 * Globals::music. PlaySound keeps its choice in playClip between calls, and ButtonClick bypasses
 * it.
 */
#include "screens/SoundManager.h"

#include <string>

#include "engine/Engine.h"
#include "state/Globals.h"

void SoundManager::PlaySound(engine::GameObject& Obj, std::string_view str) {
    if (!Globals::sound) return;
    // Later rules win over earlier ones; names are matched exactly, letter case included.
    const std::string& name = Obj.name();
    if (name.find("Button") != std::string::npos) playClip = click;
    if (name == "WinScreen") playClip = levelUp;
    const bool isGrid = name.find("Grid") != std::string::npos;
    // Comes after the button rule so that it wins: "GridButton" with "match" first gets click,
    // then match. With an empty word it keeps click.
    if (isGrid && str == "match") playClip = match;
    if (isGrid && str == "unmatch") playClip = unmatch;

    auto* source = Obj.getComponent<engine::AudioSource>();
    if (!source) source = &Obj.addComponent<engine::AudioSource>();
    source->clip = playClip;
    source->play();
}

void SoundManager::ButtonClick(engine::GameObject& button) {
    if (!Globals::sound || !click) return;
    auto* source = button.getComponent<engine::AudioSource>();
    if (!source) source = &button.addComponent<engine::AudioSource>();
    source->clip = click;
    source->play();
}

void SoundManager::BackgroundMusic() {
    engine::GameObject* camera = engine().find("Main Camera");
    auto* music = camera ? camera->getComponent<engine::AudioSource>() : nullptr;
    if (!music) return;
    if (Globals::music) {
        music->play();
    } else {
        music->stop();
    }
}
