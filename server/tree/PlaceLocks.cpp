#include "server/tree/PlaceLocks.h"

#include <algorithm>
#include <map>

#include <nlohmann/json.hpp>

#include "server/db/PgResult.h"
#include "server/tree/TreeStore.h"

namespace server::tree {

using platform::TreePath;

namespace {

// The two kinds of lock per place are told apart by the hash's seed.
constexpr int placeSeed = 0;
constexpr int rowsSeed = 1;

// Takes (or only tries, when `wait` is false) each lock in the order given: {encoded place,
// seed, alone}. True when every one was taken.
bool takeLocks(PGconn* connection, const nlohmann::json& locks, bool wait) {
    if (locks.empty()) return true;
    const std::string text = locks.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (wait) {
        db::execute(connection,
                    "SELECT CASE WHEN l.alone THEN pg_advisory_xact_lock(hashtextextended(l.place, l.seed)) "
                    "ELSE pg_advisory_xact_lock_shared(hashtextextended(l.place, l.seed)) END "
                    "FROM jsonb_to_recordset($1::jsonb) AS l(place text, seed int, alone boolean)",
                    {text});
        return true;
    }
    auto taken = db::execute(connection,
                             "SELECT bool_and(CASE WHEN l.alone THEN "
                             "pg_try_advisory_xact_lock(hashtextextended(l.place, l.seed)) "
                             "ELSE pg_try_advisory_xact_lock_shared(hashtextextended(l.place, l.seed)) END) "
                             "FROM jsonb_to_recordset($1::jsonb) AS l(place text, seed int, alone boolean)",
                             {text});
    return db::field(taken, 0, 0) == "t";
}

nlohmann::json lockOf(const std::string& place, int seed, bool alone) {
    return {{"place", place}, {"seed", seed}, {"alone", alone}};
}

}  // namespace

void PlaceLocks::lock(const std::vector<TreePath>& written, const std::vector<TreePath>& growing) {
    take(written, growing, true);
}

bool PlaceLocks::tryLock(const std::vector<TreePath>& written, const std::vector<TreePath>& growing) {
    return take(written, growing, false);
}

bool PlaceLocks::take(const std::vector<TreePath>& written, const std::vector<TreePath>& growing, bool wait) {
    // By path: a place's ancestors are prefixes of it and come first. A place written and
    // also above another written one is taken alone once.
    std::map<std::string, bool> places;
    for (const auto& place : written) {
        places[encodeTreePath(place)] = true;
        for (std::size_t depth = 0; depth < place.size(); ++depth)
            places.emplace(encodeTreePath(TreePath(place.begin(), place.begin() + static_cast<std::ptrdiff_t>(depth))),
                           false);
    }
    // The record rows above each growing place, deepest first.
    std::set<std::string, std::greater<>> rows;
    for (const auto& place : growing)
        for (std::size_t depth = 0; depth < place.size(); ++depth)
            rows.insert(encodeTreePath(TreePath(place.begin(), place.begin() + static_cast<std::ptrdiff_t>(depth))));
    nlohmann::json locks = nlohmann::json::array();
    for (const auto& [place, alone] : places) locks.push_back(lockOf(place, placeSeed, alone));
    for (const auto& place : rows) locks.push_back(lockOf(place, rowsSeed, false));
    if (!takeLocks(connection_, locks, wait)) return false;
    for (const auto& [place, alone] : places)
        if (!alone) above_.insert(place);
    written_.insert(written_.end(), written.begin(), written.end());
    return true;
}

bool PlaceLocks::holds(const TreePath& place) const {
    return std::any_of(written_.begin(), written_.end(), [&](const TreePath& held) {
        return held.size() <= place.size() && std::equal(held.begin(), held.end(), place.begin());
    });
}

void PlaceLocks::take(const TreePath& place) {
    if (holds(place)) return;
    nlohmann::json locks = nlohmann::json::array();
    std::vector<std::string> shared;
    for (std::size_t depth = 0; depth < place.size(); ++depth) {
        std::string above = encodeTreePath(TreePath(place.begin(), place.begin() + static_cast<std::ptrdiff_t>(depth)));
        if (above_.contains(above)) continue;
        locks.push_back(lockOf(above, placeSeed, false));
        shared.push_back(std::move(above));
    }
    locks.push_back(lockOf(encodeTreePath(place), placeSeed, true));
    if (!takeLocks(connection_, locks, false)) throw PlaceBusy{place};
    above_.insert(shared.begin(), shared.end());
    written_.push_back(place);
}

void PlaceLocks::lockForRemoval(const TreePath& place) {
    takeLocks(connection_, nlohmann::json::array({lockOf(encodeTreePath(place), rowsSeed, true)}), true);
}

}  // namespace server::tree
