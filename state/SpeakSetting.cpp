/*
 * Stores the switch as 1 or 0 and reads any nonzero integer as on.
 */
#include "state/SpeakSetting.h"

#include "engine/Engine.h"
#include "engine/Preferences.h"

bool SpeakSetting::isOn(engine::Engine& engine) { return engine.preferences().getInt(kKey) != 0; }

void SpeakSetting::set(engine::Engine& engine, bool on) { engine.preferences().setInt(kKey, on ? 1 : 0); }
