#pragma once
// One level's local progress in one game mode: a row of that mode's table in the local
// record store. The three modes have their own record types (below) with these fields.

#include <string>

#include <fmt/format.h>

struct LevelRecord {
    int Key = 0;     ///< primary key of the row: the level number, 1-10
    int Level = 0;   ///< the level number again; the star rule finds a record by it
    int Score = 0;   ///< score of the last finished run
    int Star = 0;    ///< 0 until the level is first won, then 1-3 stars of the last run
    int Unlock = 0;  ///< stored with the row; nothing reads it

protected:
    // The diagnostic text form; there is no closing bracket, and only the first comma is
    // followed by a blank, as stored logs have always shown it.
    std::string describe(const char* type) const {
        return fmt::format("[{}: Key={}, Level={},Score={},Star={},Unlock={}", type, Key, Level, Score, Star, Unlock);
    }
};
