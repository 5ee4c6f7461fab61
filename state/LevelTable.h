#pragma once
// Levels and the names of their boards. The level buttons are named after their board
// ("Grid6x5"); moving on from a won level names the next board with an upper-case X
// ("Grid6X5"). Both find the same template, since templates ignore letter case.

#include <array>
#include <cstddef>
#include <string_view>

#include "platform/play/Levels.h"

struct LevelEntry {
    int level;
    std::string_view buttonName;     ///< the level button's object name, and gridSize when pressed
    std::string_view nextLevelName;  ///< gridSize when the player moves on to this level
};

inline constexpr std::array<LevelEntry, 10> kLevelTable{{
    {1, "Grid3X2", ""},
    {2, "Grid4X3", "Grid4X3"},
    {3, "Grid4X4", "Grid4X4"},
    {4, "Grid5X4", "Grid5X4"},
    {5, "Grid6x5", "Grid6X5"},
    {6, "Grid6x6", "Grid6X6"},
    {7, "Grid6x7", "Grid6X7"},
    {8, "Grid6x8", "Grid6X8"},
    {9, "Grid7x8", "Grid7X8"},
    {10, "Grid8x8", "Grid8x8"},
}};

/// The level whose button has this name (exact, letter case included); 0 for none.
constexpr int levelOfButton(std::string_view name) {
    for (const auto& entry : kLevelTable) {
        if (entry.buttonName == name) return entry.level;
    }
    return 0;
}

/// Tiles on the board of a level, 1-10; 0 outside.
constexpr int tilesOfLevel(int level) {
    const play::LevelBoard* board = play::levelBoard(level);
    return board ? board->tiles() : 0;
}
