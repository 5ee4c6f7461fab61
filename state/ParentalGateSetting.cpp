/*
 * Keeps the switch as an integer preference: any nonzero value reads as on.
 */
#include "state/ParentalGateSetting.h"

#include "engine/Engine.h"
#include "engine/Preferences.h"

bool ParentalGateSetting::isOn(engine::Engine& engine) { return engine.preferences().getInt(kKey) != 0; }

void ParentalGateSetting::set(engine::Engine& engine, bool on) { engine.preferences().setInt(kKey, on ? 1 : 0); }
