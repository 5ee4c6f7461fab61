#pragma once
// The player's text size: normal or large, kept in the preferences under "TextSize" so that it
// holds across runs. Large draws every text a quarter bigger; the renderer still keeps each
// text inside its element.

namespace engine {
class Engine;
}

namespace textsize {

inline constexpr const char* kPreferenceKey = "TextSize";
inline constexpr float kLargeScale = 1.25f;

/// Whether the stored choice is "large" (anything else, or nothing stored, is normal).
bool isLarge(engine::Engine& engine);
/// Draw text at the stored size from now on. Each scene does it when it is built.
void apply(engine::Engine& engine);
/// Store the choice and draw text at that size at once.
void choose(engine::Engine& engine, bool large);

}  // namespace textsize
