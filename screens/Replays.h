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

/// Read a shared replay file; none (logged), with `error` saying why, when the file is not a
/// replay of this game. Its presses are not played yet: see keepShared.
std::optional<ReplayFile> readShared(engine::Engine& engine, const std::filesystem::path& file, std::string* error);
/// Keep a shared replay as the newest replay (not counted in the statistics) once its presses,
/// played on its board, came to the end the file claims; its id, or none (logged) with `error`.
std::optional<int> keepShared(engine::Engine& engine, const ReplayFile& replay, const std::filesystem::path& file,
                              std::string* error);

}  // namespace replays
