#pragma once
#include "state/LevelRecord.h"

/// A level record of the "NoTimeLimit" mode; its table in the record store is "NoLimit".
struct NoLimit : LevelRecord {
    static constexpr const char* tableName = "NoLimit";
    std::string ToString() const { return describe("NoLimit"); }
};
