#pragma once
// The building blocks both scenes are made of: the palette, panels, texts, buttons,
// dimmed pop-up screens and sound clips, so that the menu and the board look like one game.
// Rects are in logical units of the 720 x 1280 portrait screen, relative to the parent.

#include <memory>
#include <string>

#include "engine/GameObject.h"
#include "engine/Geometry.h"

namespace engine {
class Engine;
class Text;
struct AudioClip;
}  // namespace engine
class UIHandller;
class NativeShareHandler;
class ParentalGate;

namespace scenes::kit {

inline constexpr engine::Color kInk = engine::Color::rgb(40, 40, 60);
inline constexpr engine::Color kChip = engine::Color::rgb(255, 255, 255, 0.92f);
inline constexpr engine::Color kDim = engine::Color::rgb(20, 20, 40, 0.55f);
inline constexpr engine::Color kButton = engine::Color::rgb(255, 196, 87);
inline constexpr engine::Color kAccent = engine::Color::rgb(92, 84, 196);
inline constexpr engine::Color kCard = engine::Color::rgb(255, 255, 255);
/// Second choices on a white card (Back, Home): tinted so they never vanish into the card.
inline constexpr engine::Color kSecondary = engine::Color::rgb(228, 226, 250);
/// The face-down side of a tile; its emblem keeps this colour at the very centre.
inline constexpr engine::Color kTileBack = engine::Color::rgb(92, 84, 196);
inline constexpr engine::Color kGold = engine::Color::rgb(255, 206, 84);
/// Each mode's colour, used by its buttons, its logo and its mascot.
inline constexpr engine::Color kRelaxColor = engine::Color::rgb(120, 200, 160);
inline constexpr engine::Color kClockColor = engine::Color::rgb(255, 140, 110);
inline constexpr engine::Color kStepsColor = engine::Color::rgb(140, 160, 255);
/// Text that reports a problem: a dark red that keeps 4.5:1 on white and on the chips.
inline constexpr engine::Color kError = engine::Color::rgb(176, 32, 24);
/// Small print that explains (why a button is greyed, an empty list): still 4.5:1 on white.
inline constexpr engine::Color kNote = engine::Color::rgb(88, 88, 108);
/// A boost the player owns.
inline constexpr engine::Color kOwned = engine::Color::rgb(150, 220, 176);

/// A rectangle of colour (rounded by `radius`) named `name` under `parent`.
engine::GameObject& panel(engine::GameObject& parent, const std::string& name, engine::Rect rect, engine::Color color,
                          float radius = 0);
/// A line of text in the ink colour: `value` is English, shown in the player's language.
engine::Text& text(engine::GameObject& parent, const std::string& name, engine::Rect rect, const std::string& value,
                   float size, bool bold = false);
/// How far a button's caption keeps from the button's sides.
inline constexpr float kCaptionInset = 16;
/// A pill-shaped button with a caption (English, shown translated) in its child "Label". The dispatcher finds what a
/// button does by its object name.
engine::GameObject& button(engine::GameObject& parent, const std::string& name, engine::Rect rect,
                           const std::string& caption, engine::Color color = kButton);
/// A full-screen dimmed layer for a pop-up, hidden at first.
engine::GameObject& dimmedScreen(engine::GameObject& parent, const std::string& name);
/// A sound from the shipped "Audio" folder; a missing file only means silence.
std::shared_ptr<engine::AudioClip> clip(const char* name, const char* file);
/// The scene's sound: "Main Camera" with the looping music, "Sounds" with the effects.
void addSound(engine::GameObject& sceneRoot);
/// Send the presses of every button in `subtree` to the screen controller's dispatcher.
void wireToDispatcher(engine::GameObject& subtree, UIHandller& ui);
/// A toast "Shared" at height `y` over the screen, shown each time `share` has shared.
void addShareToast(engine::GameObject& canvas, NativeShareHandler& share, float y);
/// The note that progress cannot be saved while the device is full, over the top of the
/// screen and shown only while something waits for room; add it last, over everything.
void addDeviceFullNote(engine::GameObject& canvas);
/// The grown-ups' check over the whole screen, hidden until the screen controller asks it;
/// add it after the panels it guards, so that it is drawn over them.
ParentalGate& addParentalGate(engine::GameObject& canvas);
/// Every button in `subtree` clicks when pressed (while sound is on), after its own actions.
void clickOnPress(engine::GameObject& subtree);

}  // namespace scenes::kit
