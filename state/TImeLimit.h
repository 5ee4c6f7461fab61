#pragma once
#include "state/LevelRecord.h"

/// A level record of the "TimeChallenge" mode; its table in the record store is "TImeLimit".
struct TImeLimit : LevelRecord {
    static constexpr const char* tableName = "TImeLimit";
    std::string ToString() const { return describe("TImeLimit"); }
};
