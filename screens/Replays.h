#pragma once
// The kept replays as the player meets them: watched on the board, shared as a file, and a
// shared file taken in among them. The statistics panel's replay list and the console both
// go through these, so that each does what the other does.

#include <filesystem>
#include <optional>
#include <string>

#include "data/ReplayFile.h"

namespace engine {
class Engine;
}
class BoardHistory;

namespace replays {

/// The record store's finished boards; nullptr (logged) when this run has no store.
BoardHistory* history(engine::Engine& engine);

/// Make the next board the replay of `board`: its mode, level and plan. The caller loads
/// the game scene. False (logged) when the board is of no level of this game.
bool prepare(engine::Engine& engine, const FinishedBoard& board);

/// Load the game scene playing kept replay `id`. False (logged) when there is none.
bool watch(engine::Engine& engine, int id);

/// Share kept replay `id` as a file, after the grown-ups' check when the player has it on.
/// False (logged) when there is no such replay or no share in this scene.
bool share(engine::Engine& engine, int id);

struct Imported {
    int id = 0;
    ReplayFile file;
};
/// Read a shared replay file and keep it as the newest replay (not counted in the
/// statistics). None, with `error` saying why, when the file is not a replay of this game.
std::optional<Imported> import(engine::Engine& engine, const std::filesystem::path& file, std::string* error);

}  // namespace replays
