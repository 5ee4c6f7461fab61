#pragma once
// Fills the global level-record lists from the record store when its object starts:
// "NoLimit", "TImeLimit" and "LimitedMoves", in that order, each list replaced as a whole
// by a new one. A table that cannot be read leaves its list as it was. Records changed in
// the old lists without reaching the store are dropped with them. Main thread only.

#include "data/DatabaseManager.h"
#include "engine/Component.h"
#include "engine/Handle.h"

class ReadDatabase : public engine::Component {
protected:
    void start() override;

private:
    engine::Handle<DatabaseManager> db;  ///< the manager found when this object starts
};
