/*
 * Reads and writes the switch as an integer, where any value but 0 is on.
 */
#include "state/ReduceMotion.h"

#include "engine/Engine.h"
#include "engine/Preferences.h"

bool ReduceMotion::isOn(engine::Engine& engine) { return engine.preferences().getInt(kKey) != 0; }

void ReduceMotion::set(engine::Engine& engine, bool on) { engine.preferences().setInt(kKey, on ? 1 : 0); }
