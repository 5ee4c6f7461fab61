#include "data/ReadDatabase.h"

#include "engine/Engine.h"
#include "state/Globals.h"

namespace {

template <class List>
void replaceWhenRead(List& list, std::optional<List> rows) {
    if (rows) list = std::move(*rows);
}

}  // namespace

void ReadDatabase::start() {
    db = engine().findComponent<DatabaseManager>();
    if (!db) {
        engine().log().error("ReadDatabase found no DatabaseManager; the level records stay as they were");
        return;
    }
    replaceWhenRead(Globals::NolimitList, db->ReadTable<NoLimit>());
    replaceWhenRead(Globals::TimeLimitList, db->ReadTable<TImeLimit>());
    replaceWhenRead(Globals::limitedMoves, db->ReadTable<LimitedMoves>());
}
