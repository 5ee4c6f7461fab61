/*
 * Turns lists of tree paths into batches of PostgreSQL advisory locks, each batch sent as one JSON
 * parameter of one statement. lock() sends the waiting statement and records its places as held at
 * once, while take() only sends a try and leaves the records alone until settle() has read a true
 * answer. Those records steer later calls: a place already covered makes no claim, and a place
 * above that is already held shared is not asked for again.
 */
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

// Each lock of a list {encoded place, seed, alone}, in the order given: waiting for each, or
// only trying each and answering whether every one was taken.
constexpr const char* waitingForLocks =
    "SELECT CASE WHEN l.alone THEN pg_advisory_xact_lock(hashtextextended(l.place, l.seed)) "
    "ELSE pg_advisory_xact_lock_shared(hashtextextended(l.place, l.seed)) END "
    "FROM jsonb_to_recordset($1::jsonb) AS l(place text, seed int, alone boolean)";
// bool_and tries every row even after one fails, so the locks a failed try did get stay held until
// the transaction ends. Over no rows it gives null, which coalesce turns into true.
constexpr const char* tryingLocks =
    "SELECT coalesce(bool_and(CASE WHEN l.alone THEN pg_try_advisory_xact_lock(hashtextextended(l.place, l.seed)) "
    "ELSE pg_try_advisory_xact_lock_shared(hashtextextended(l.place, l.seed)) END), true) "
    "FROM jsonb_to_recordset($1::jsonb) AS l(place text, seed int, alone boolean)";

nlohmann::json lockOf(const std::string& place, int seed, bool alone) {
    // Each pair starts with a string, so the list becomes a JSON object; its names must match the
    // columns both statements declare.
    return {{"place", place}, {"seed", seed}, {"alone", alone}};
}

// With the replace handler, bytes that are not valid UTF-8 become a replacement character instead
// of making dump() throw.
std::string textOf(const nlohmann::json& locks) {
    return locks.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string encodedPrefix(const TreePath& place, std::size_t depth) {
    return encodeTreePath(TreePath(place.begin(), place.begin() + static_cast<std::ptrdiff_t>(depth)));
}

}  // namespace

std::pair<std::string, std::vector<std::string>> PlaceLocks::locksFor(const std::vector<TreePath>& written,
                                                                      const std::vector<TreePath>& growing) const {
    // By path: a place's ancestors are prefixes of it and come first. A place written and
    // also above another written one is taken alone once.
    std::map<std::string, bool> places;
    // Assignment sets a place to alone even if it was noted as shared, and emplace never turns it
    // back, so the order of `written` does not matter. Writing Player and Player/a takes the root
    // shared and both places alone.
    for (const auto& place : written) {
        places[encodeTreePath(place)] = true;
        for (std::size_t depth = 0; depth < place.size(); ++depth) places.emplace(encodedPrefix(place, depth), false);
    }
    // The record rows above each growing place, deepest first.
    std::set<std::string, std::greater<>> rows;
    for (const auto& place : growing)
        for (std::size_t depth = 0; depth < place.size(); ++depth) rows.insert(encodedPrefix(place, depth));
    nlohmann::json locks = nlohmann::json::array();
    std::vector<std::string> shared;
    for (const auto& [place, alone] : places) {
        locks.push_back(lockOf(place, placeSeed, alone));
        if (!alone) shared.push_back(place);
    }
    // These stay out of `shared`: above_ speaks for the first seed only, and take() would
    // otherwise skip a lock that is not held.
    for (const auto& place : rows) locks.push_back(lockOf(place, rowsSeed, false));
    return {textOf(locks), std::move(shared)};
}

void PlaceLocks::lock(const std::vector<TreePath>& written, const std::vector<TreePath>& growing) {
    if (written.empty() && growing.empty()) return;
    auto [locks, shared] = locksFor(written, growing);
    pipeline_.send(waitingForLocks, {locks});
    above_.insert(shared.begin(), shared.end());
    written_.insert(written_.end(), written.begin(), written.end());
}

bool PlaceLocks::settle(const Claim& claim) {
    // PostgreSQL sends a boolean as the text t or f. A refused claim leaves the records as they
    // were.
    if (db::field(pipeline_.result(claim.answer), 0, 0) != "t") return false;
    above_.insert(claim.shared.begin(), claim.shared.end());
    written_.insert(written_.end(), claim.written.begin(), claim.written.end());
    return true;
}

bool PlaceLocks::holds(const TreePath& place) const {
    // The size test must come first, since std::equal would read past the end of a shorter place.
    // Holding Player/a covers Player/a/Coins but not Player.
    return std::any_of(written_.begin(), written_.end(), [&](const TreePath& held) {
        return held.size() <= place.size() && std::equal(held.begin(), held.end(), place.begin());
    });
}

std::optional<PlaceLocks::Claim> PlaceLocks::take(const TreePath& place) {
    if (holds(place)) return std::nullopt;
    nlohmann::json locks = nlohmann::json::array();
    std::vector<std::string> shared;
    for (std::size_t depth = 0; depth < place.size(); ++depth) {
        std::string above = encodedPrefix(place, depth);
        if (above_.contains(above)) continue;
        locks.push_back(lockOf(above, placeSeed, false));
        shared.push_back(std::move(above));
    }
    // The place may already be held shared as one above another write. A session's own locks do
    // not conflict with each other, so only another transaction can make this try fail.
    locks.push_back(lockOf(encodeTreePath(place), placeSeed, true));
    return Claim{pipeline_.send(tryingLocks, {textOf(locks)}), {place}, std::move(shared)};
}

void PlaceLocks::lockForRemoval(const TreePath& place) {
    pipeline_.send(waitingForLocks, {textOf(nlohmann::json::array({lockOf(encodeTreePath(place), rowsSeed, true)}))});
}

}  // namespace server::tree
