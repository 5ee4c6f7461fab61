#pragma once
// The spoken game's words: what a tile, a match, a miss, a focused button and the player's
// question "where do I stand?" sound like. With the "Speak" setting on and the sound on,
// each announcement goes to the platform's voice; otherwise nothing is said or kept.
// Main thread only.

#include <deque>
#include <string>
#include <vector>

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

class Announcer {
public:
    Announcer() = delete;

    /// Announcements kept for `takeSpoken`, the newest last.
    static constexpr std::size_t kKept = 50;

    /// Say `text` when the player has the game speak and the sound is on.
    static void say(engine::Engine& engine, const std::string& text);
    /// Speak each button the keyboard focus moves to, and the score and time on the status
    /// key, for as long as the engine lives. Once per engine.
    static void attach(engine::Engine& engine);
    /// What was said since the last call, oldest first.
    static std::vector<std::string> takeSpoken();

    /// A button's words: its caption ("Play"), a switch with what it switches ("Sound: On"),
    /// a level button ("Level 3"), a tile ("Tile 4", and its picture while face up).
    static std::string labelOf(const engine::GameObject& button);
    /// The board's score with the time left (a countdown), the time played or the moves left;
    /// for two players whose turn it is and both scores. "" without a board.
    static std::string standing(engine::Engine& engine);

private:
    static std::deque<std::string> spoken_;
};
