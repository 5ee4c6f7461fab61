#include "data/DatabaseManager.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Preferences.h"

void DatabaseManager::awake() {
    if (DatabaseManager* first = instance_.get(); first && first != this) {
        gameObject().destroy();
        return;
    }
    instance_ = this;
    gameObject().keepAcrossScenes();
    _ds = std::make_unique<DataService>(databaseName, engine().paths(), engine().assets(), engine().log());
}

// Writes that found the device full go out once it has room again; so does a preference
// that could not be written. Tried every two seconds, and only while something waits.
void DatabaseManager::start() {
    if (instance_.get() != this) return;
    invokeRepeating(
        "SaveWaiting",
        [this] {
            if (_ds) _ds->saveWaiting();
            engine().preferences().saveAgain();
        },
        kSaveWaitingSeconds, kSaveWaitingSeconds);
}

bool DatabaseManager::Enable() {
    DataService* ds = service();
    return ds && ds->Execute("PRAGMA foreign_keys=ON");
}

DataService* DatabaseManager::service() const {
    DatabaseManager* first = instance_.get();
    if (!first || !first->_ds) {
        engine().log().error("No record store is open: no DatabaseManager has woken up");
        return nullptr;
    }
    // Read through the instance, since a later manager left awake before making a store and its
    // own _ds stays null.
    return first->_ds.get();
}
