/*
 * Each of the three tables is read through the store by one template and put under its own
 * tableName, in ordered JSON so that keys keep the order they are added in.
 */
#include "data/RecordsJson.h"

#include "data/DataService.h"
#include "state/LimitedMoves.h"
#include "state/NoLimit.h"
#include "state/TImeLimit.h"

namespace {

template <StoredLevelRecord T>
nlohmann::ordered_json tableAsJson(DataService& store) {
    auto records = store.GetRecords<T>();
    if (!records) return nullptr;
    // Starting from array() makes a table without rows print as [], where a default-constructed
    // value would print as null and pass for a failed read.
    auto rows = nlohmann::ordered_json::array();
    for (const auto& record : *records) {
        rows.push_back({{"Key", record->Key},
                        {"Level", record->Level},
                        {"Score", record->Score},
                        {"Star", record->Star},
                        {"Unlock", record->Unlock}});
    }
    return rows;
}

}  // namespace

nlohmann::ordered_json recordsAsJson(DataService& store) {
    nlohmann::ordered_json tables = nlohmann::ordered_json::object();
    tables[NoLimit::tableName] = tableAsJson<NoLimit>(store);
    tables[TImeLimit::tableName] = tableAsJson<TImeLimit>(store);
    tables[LimitedMoves::tableName] = tableAsJson<LimitedMoves>(store);
    return tables;
}
