/*
 * Keeps the text size in the preferences and sets the engine's text scale from it. Since apply()
 * reads the stored value, choose() must store first.
 */
#include "screens/TextSize.h"

#include "engine/Engine.h"
#include "engine/Preferences.h"

namespace textsize {

bool isLarge(engine::Engine& engine) { return engine.preferences().getString(kPreferenceKey) == "large"; }

void apply(engine::Engine& engine) { engine.setTextScale(isLarge(engine) ? kLargeScale : 1.0f); }

void choose(engine::Engine& engine, bool large) {
    engine.preferences().setString(kPreferenceKey, large ? "large" : "normal");
    apply(engine);
}

}  // namespace textsize
