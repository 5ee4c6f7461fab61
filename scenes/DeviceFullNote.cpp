/*
 * Checks each frame whether the record store waits for room or the preferences are unsaved;
 * without a store, the preferences alone decide whether the note shows.
 */
#include "scenes/DeviceFullNote.h"

#include "data/DatabaseManager.h"
#include "engine/Engine.h"
#include "engine/Preferences.h"

namespace scenes {

void DeviceFullNote::update() {
    if (!note) return;
    const DatabaseManager* records = DatabaseManager::instance();
    const DataService* store = records ? records->dataService() : nullptr;
    const bool waiting = (store && store->waitingForRoom()) || !engine().preferences().saved();
    if (note->activeSelf() != waiting) note->setActive(waiting);
}

}  // namespace scenes
