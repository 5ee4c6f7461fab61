#pragma once
// A message for the player before the game's window exists, such as why the game cannot
// start. No SDL header here: the app includes it.

#include <string>

namespace engine {

/// Shows an error box with the title and the text and waits until the player closes it; does
/// nothing when there is no display to show it on. Main thread, before SdlBackend::create.
void showErrorMessageBox(const std::string& title, const std::string& text);

}  // namespace engine
