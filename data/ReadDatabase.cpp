/*
 * Looks up the manager once, then reads a table into each game mode's list.
 */
#include "data/ReadDatabase.h"

#include "engine/Engine.h"
#include "state/GameMode.h"

namespace {

template <class List>
void replaceWhenRead(List& list, std::optional<List> rows) {
    // An empty table is still a successful read and clears the list; only nullopt keeps it.
    if (rows) list = std::move(*rows);
}

}  // namespace

void ReadDatabase::start() {
    db = engine().findComponent<DatabaseManager>();
    if (!db) {
        engine().log().error("ReadDatabase found no DatabaseManager; the level records stay as they were");
        return;
    }
    for (const GameMode* mode : kGameModes) {
        mode->visitRecords(
            [this](auto& list) { replaceWhenRead(list, db->ReadTable<LevelRecordOf<decltype(list)>>()); });
    }
}
