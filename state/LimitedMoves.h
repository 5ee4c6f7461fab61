#pragma once
#include "state/LevelRecord.h"

/// A level record of the "LimitedTries" mode; its table in the record store is "LimitedMoves".
struct LimitedMoves : LevelRecord {
    static constexpr const char* tableName = "LimitedMoves";
    std::string ToString() const { return describe("LimitedMoves"); }
};
