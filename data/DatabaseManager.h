#pragma once
// The one keeper of the local record store for the whole process. The first manager to
// wake up is recorded as the instance and kept across scene loads (its object must be a
// root of its scene); every later one, such as the copy that comes back with each
// reload of its scene, destroys its own object at once and never opens the store.
//
// Operations on any manager, even one about to be destroyed that a caller found by type,
// go to the instance's connection: there is only ever one. Failures are logged by the
// store and reported as false or nullopt; callers go on. Main thread only.

#include <memory>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "data/DataService.h"
#include "engine/Component.h"
#include "engine/Handle.h"

class DatabaseManager : public engine::Component {
public:
    static constexpr const char* databaseName = "LumoDb.db";

    /// The recorded manager; reads as none before the first one wakes and once it is
    /// destroyed (with its engine), so each new engine starts without one.
    static DatabaseManager* instance() { return instance_.get(); }

    /// Insert the record as a new row of its table.
    template <StoredLevelRecord T>
    bool InsertRecord(const T& record) {
        DataService* ds = service();
        return ds && ds->SaveRecord(record);
    }
    /// Write the record's Level, Score, Star and Unlock to the row with its Key, inserting
    /// the record when there is no such row. False (logged) when it is not on the disk: when
    /// the device has no room, the write waits and is made once there is (DataService::writeOrWait).
    template <StoredLevelRecord T>
    bool UpdateRecord(T& record) {
        DataService* ds = service();
        if (!ds) return false;
        return ds->writeOrWait(fmt::format("level {} of {}", record.Key, T::tableName), [ds, copy = record] {
            std::optional<int> changed = ds->UpdateRecord(copy);
            if (!changed) return false;
            return *changed > 0 || ds->SaveRecord(copy);
        });
    }
    /// Delete the row of T's table whose Key is `key`.
    template <StoredLevelRecord T>
    bool DeleteRecord(int key) {
        DataService* ds = service();
        return ds && ds->DeleteRecordByKey<T>(key);
    }
    /// Every row of T's table, ordered by Key; nullopt (logged) when it cannot be read.
    template <StoredLevelRecord T>
    std::optional<std::vector<std::shared_ptr<T>>> ReadTable() {
        DataService* ds = service();
        if (!ds) return std::nullopt;
        return ds->GetRecords<T>();
    }
    /// Turn on foreign-key enforcement on the connection.
    bool Enable();

    /// The store every manager uses (the instance's); nullptr (logged) when none is open.
    DataService* dataService() const { return service(); }

protected:
    void awake() override;
    void start() override;

private:
    DataService* service() const;

    static constexpr double kSaveWaitingSeconds = 2;
    static inline engine::Handle<DatabaseManager> instance_;
    // Built in awake, not in the constructor: the store's folders come from the engine,
    // which a component reaches only once attached to its object. Building it there for
    // the instance alone also keeps a doomed second manager from ever touching the file.
    std::unique_ptr<DataService> _ds;
};
