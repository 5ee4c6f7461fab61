#include "server/tree/TreeStore.h"

#include <openssl/evp.h>

#include <algorithm>
#include <set>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/tree/TreeOrderBytes.h"
#include "server/db/Migrations.h"
#include "server/db/PgResult.h"
#include "server/db/Pipeline.h"
#include "server/db/StatementFailed.h"
#include "server/tree/PlaceLocks.h"

// Index
//   paths and rows
//   schema
//   reads and queries
//   writes and the change log

namespace server::tree {

using db::execute;
using db::field;
using platform::TreePath;
using platform::TreeValue;

// ---- paths and rows ----

std::string encodeTreePath(const TreePath& path) {
    // The slash after the last key matters: without it the range for "Player/ab" would also take
    // in "Player/abc". The root has no keys and encodes to the empty string, which the callers
    // below treat apart.
    std::string encoded;
    for (const auto& key : path) encoded += key + '/';
    return encoded;
}

TreePath decodeTreePath(std::string_view encoded) {
    TreePath path;
    // Each round takes one key and its slash, so "Player/abc/" gives two keys and the final slash
    // adds no empty third. Text that ends without a slash still yields its last key, because both
    // the substring and the prefix removal then run to the end.
    while (!encoded.empty()) {
        auto slash = encoded.find('/');
        path.emplace_back(encoded.substr(0, slash));
        encoded.remove_prefix(slash == std::string_view::npos ? encoded.size() : slash + 1);
    }
    return path;
}

namespace {

// The first path after every path below `encoded` (which ends in "/"): "/" raised to "0".
std::string pastSubtree(const std::string& encoded) { return encoded.substr(0, encoded.size() - 1) + '0'; }

std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    // The byte must be unsigned: as a signed char, 0x80 and above would shift to a negative index.
    // The high half comes first, so 0x4a becomes "4a", which is the form PostgreSQL's decode(...,
    // 'hex') reads back in applyChange.
    for (unsigned char c : bytes) {
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

// Builds the JSON form of one table row; a null `scalar` makes it a record's row. The path needs
// at least one key, as the last one becomes the field. All records share the order bytes of one
// sample record, so their contents don't affect where they sort. For "Player/abc/score/" the
// parent is "Player/abc/", the grandparent "Player/" and the child order comes from "abc".
nlohmann::json rowFor(const TreePath& path, const TreeValue* scalar) {
    TreePath parent(path.begin(), path.end() - 1);
    nlohmann::json row = {{"path", encodeTreePath(path)},
                          {"parent", encodeTreePath(parent)},
                          {"ko", hex(platform::treeKeyOrderBytes(path.back()))},
                          {"field", path.back()},
                          {"vo", hex(platform::treeValueOrderBytes(scalar ? *scalar : TreeValue::record({{"r", 1}})))},
                          {"value", scalar ? scalar->toJson() : nlohmann::json()}};
    // A top-level node has no grandparent. Its two fields are left out, reach the table as SQL
    // NULL, and the partial index skips the row. With two keys the grandparent is the root, stored
    // as an empty string and not as NULL.
    if (path.size() >= 2) {
        row["grand"] = encodeTreePath(TreePath(path.begin(), path.end() - 2));
        row["co"] = hex(platform::treeKeyOrderBytes(path[path.size() - 2]));
    }
    return row;
}

// Walks the value depth first and adds a row for each record and each scalar. `path` is one shared
// buffer: every push is undone by a pop, so the caller finds it unchanged afterwards.
void appendRows(TreePath& path, const TreeValue& value, nlohmann::json& rows) {
    if (!value.isRecord()) {
        rows.push_back(rowFor(path, &value));
        return;
    }
    // The root record gets no row, since rowFor needs a last key; its children stand on their own.
    if (!path.empty()) rows.push_back(rowFor(path, nullptr));
    for (const auto& [key, child] : value.children()) {
        path.push_back(key);
        appendRows(path, child, rows);
        path.pop_back();
    }
}

// Text that does not parse reads as null instead of failing the whole read.
TreeValue scalarFrom(const std::string& jsonText) {
    auto value = TreeValue::parseJson(jsonText);
    return value ? *value : TreeValue();
}

}  // namespace

// ---- schema ----

namespace {

// An index made only when missing: CREATE INDEX IF NOT EXISTS would lock the table against
// writes first, even when the index is there.
std::string indexWhenMissing(const std::string& name, const std::string& definition) {
    return "DO $$ BEGIN IF to_regclass('" + name + "') IS NULL THEN CREATE INDEX " + name + " ON " + definition +
           "; END IF; END $$";
}

const std::vector<db::Migration>& treeMigrations() {
    static const std::vector<db::Migration> migrations = {
        {1,
         "nodes, their indexes, the sequence and the change log",
         {R"sql(CREATE TABLE IF NOT EXISTS tree_nodes (
    path text COLLATE "C" PRIMARY KEY,
    parent text COLLATE "C" NOT NULL,
    key_order bytea NOT NULL,
    grand text COLLATE "C",
    child_order bytea,
    field text COLLATE "C" NOT NULL,
    value_order bytea NOT NULL,
    value jsonb
))sql",
          indexWhenMissing("tree_nodes_by_child_field",
                           "tree_nodes (grand, field, value_order, child_order) WHERE grand IS NOT NULL"),
          indexWhenMissing("tree_nodes_by_parent", "tree_nodes (parent, key_order)"),
          "CREATE TABLE IF NOT EXISTS tree_sequence (only_row boolean PRIMARY KEY DEFAULT true CHECK (only_row), "
          "seq bigint NOT NULL)",
          // Reading first: an INSERT ... ON CONFLICT alone would wait on the row a live write holds.
          "INSERT INTO tree_sequence SELECT true, 0 WHERE NOT EXISTS (SELECT 1 FROM tree_sequence) "
          "ON CONFLICT DO NOTHING",
          R"sql(CREATE TABLE IF NOT EXISTS tree_changes (
    seq bigint PRIMARY KEY,
    path text COLLATE "C" NOT NULL,
    patch boolean NOT NULL,
    written jsonb NOT NULL,
    committed_at timestamptz NOT NULL DEFAULT clock_timestamp()
))sql"}},
        {2,
         "the change feed: the write-ahead log carries the changes, read through a slot per server",
         {"DROP TABLE IF EXISTS tree_changes, tree_sequence",
          // Each server's slot and when that server last said it was alive, so that a starting
          // server can drop the slots of servers gone for good.
          "CREATE TABLE IF NOT EXISTS feed_slots (slot text PRIMARY KEY, seen_at timestamptz NOT NULL DEFAULT now())",
          std::string("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_publication WHERE pubname = '") +
              treeChangePublication + "') THEN CREATE PUBLICATION " + treeChangePublication + "; END IF; END $$"}},
        {3,
         "the compare-and-set's check where the values are",
         {R"sql(CREATE OR REPLACE FUNCTION tree_expect_unchanged(now_seen text, then_seen text) RETURNS boolean
LANGUAGE plpgsql AS $$
BEGIN
    IF now_seen IS DISTINCT FROM then_seen THEN
        RAISE EXCEPTION 'the value changed since it was read' USING ERRCODE = 'LP001';
    END IF;
    RETURN true;
END $$)sql"}},
    };
    return migrations;
}

}  // namespace

void TreeStore::createSchema(PGconn* connection) { db::migrate(connection, "tree", treeMigrations()); }

// ---- reads and queries ----

namespace {

// The statement that reads a subtree's values, and the value its rows make.
struct SubtreeRead {
    std::string sql;
    std::vector<std::optional<std::string>> parameters;
};

// "path >= $1 AND path < $2 AND " for a place below the root, and its two parameters.
std::pair<std::string, std::vector<std::optional<std::string>>> subtreeRange(const TreePath& path) {
    if (path.empty()) return {"", {}};
    const std::string encoded = encodeTreePath(path);
    return {"path >= $1 AND path < $2 AND ", {encoded, pastSubtree(encoded)}};
}

SubtreeRead subtreeRead(const TreePath& path) {
    auto [range, parameters] = subtreeRange(path);
    return {"SELECT path, value FROM tree_nodes WHERE " + range + "value IS NOT NULL", std::move(parameters)};
}

// The same with a fingerprint of the rows on each (the hash of their paths and values in path
// order; "" for none), which the compare-and-set's check computes again under the node's lock.
SubtreeRead fingerprintedRead(const TreePath& path) {
    auto [range, parameters] = subtreeRange(path);
    return {
        "SELECT path, value, encode(sha256(convert_to((jsonb_agg(jsonb_build_array(path, value)) OVER whole)::text, "
        "'UTF8')), 'hex') FROM tree_nodes WHERE " +
            range +
            "value IS NOT NULL "
            "WINDOW whole AS (ORDER BY path ROWS BETWEEN UNBOUNDED PRECEDING AND UNBOUNDED FOLLOWING)",
        std::move(parameters)};
}

// Fails (valueChangedState) unless the subtree's fingerprint is still `seen`.
SubtreeRead unchangedCheck(const TreePath& path, const std::string& seen) {
    auto [range, parameters] = subtreeRange(path);
    parameters.push_back(seen);
    return {fmt::format("SELECT tree_expect_unchanged(coalesce((SELECT encode(sha256(convert_to(jsonb_agg("
                        "jsonb_build_array(path, value) ORDER BY path)::text, 'UTF8')), 'hex') FROM tree_nodes "
                        "WHERE {}value IS NOT NULL), ''), ${})",
                        range, parameters.size()),
            std::move(parameters)};
}

// The SQLSTATE of tree_expect_unchanged's failure.
constexpr const char* valueChangedState = "LP001";

TreeValue subtreeValue(const db::PgResult& rows, const TreePath& path) {
    const std::size_t prefix = encodeTreePath(path).size();
    TreeValue value;
    for (int row = 0; row < PQntuples(rows.get()); ++row) {
        TreePath below = decodeTreePath(std::string_view(field(rows, row, 0)).substr(prefix));
        value.setAt(below, scalarFrom(field(rows, row, 1)));
    }
    return value;
}

}  // namespace

TreeValue TreeStore::read(PGconn* connection, const TreePath& path) const {
    const SubtreeRead statement = subtreeRead(path);
    return subtreeValue(execute(connection, statement.sql, statement.parameters), path);
}

TreeValue TreeStore::readShallow(PGconn* connection, const TreePath& path) const {
    // Three cases: no row means the node is absent, a row with a value is a scalar, and a row
    // whose value is SQL NULL is a record whose keys are listed below. The root has no row, so it
    // goes straight to its children.
    if (!path.empty()) {
        auto self = execute(connection, "SELECT value FROM tree_nodes WHERE path = $1", {encodeTreePath(path)});
        if (PQntuples(self.get()) == 0) return TreeValue();
        if (!db::isNull(self, 0, 0)) return scalarFrom(field(self, 0, 0));
    }
    auto children = execute(connection, "SELECT field FROM tree_nodes WHERE parent = $1", {encodeTreePath(path)});
    TreeValue::Children keys;
    for (int row = 0; row < PQntuples(children.get()); ++row) keys.emplace(field(children, row, 0), TreeValue(true));
    return TreeValue::record(std::move(keys));
}

TreeValue TreeStore::query(PGconn* connection, const TreePath& path, const TreeQueryTerms& spec) const {
    // No value here means the index cannot prove its answer complete, not that nothing matched; an
    // empty match comes back as a record without children.
    if (auto indexed = indexedQuery(connection, path, spec)) return *indexed;
    return spec.evaluate(read(connection, path));
}

// The index answers a query by one child field with a count from either end, when the
// children it cannot see (those without the field, which sort first) cannot be among the
// answer. Anything else reads the node and orders it here.
std::optional<TreeValue> TreeStore::indexedQuery(PGconn* connection, const TreePath& path,
                                                 const TreeQueryTerms& spec) const {
    constexpr int largestIndexedCount = 100;
    // When both limits are set the last one wins, here and in the sort order below. A query
    // without a count, or with one above 100, is left to the full read.
    std::optional<int> count = spec.limitToLast ? spec.limitToLast : spec.limitToFirst;
    if (spec.order != TreeQueryTerms::Order::Child || spec.child.size() != 1 || !count || *count > largestIndexedCount)
        return std::nullopt;
    // A range that starts above null leaves out the children without the field anyway.
    bool missingMayMatch = !spec.startAt || spec.startAt->isNull();
    std::string parent = encodeTreePath(path);
    // From the low end, children without the field would come first, yet they have no index entry.
    // With 50 children and 48 field rows the difference is 2, so the index alone would give a
    // wrong answer and the full read takes over.
    if (missingMayMatch && spec.limitToFirst) {
        auto counts = execute(connection,
                              "SELECT (SELECT count(*) FROM tree_nodes WHERE parent = $1) - "
                              "(SELECT count(*) FROM tree_nodes WHERE grand = $1 AND field = $2)",
                              {parent, spec.child[0]});
        if (field(counts, 0, 0) != "0") return std::nullopt;
    }
    // One statement: the chosen children's field rows from the index, and each chosen child's
    // whole subtree, rather than a round trip to PostgreSQL for every child.
    std::string chosenSql = "SELECT path FROM tree_nodes WHERE grand = $1 AND field = $2";
    // `binary` runs parallel to `parameters`: order bytes are sent raw, names as text. Placeholder
    // numbers are taken from the size after each push, so an end bound is $4 after a start bound
    // but $3 without one.
    std::vector<std::optional<std::string>> parameters = {parent, spec.child[0]};
    std::vector<bool> binary = {false, false};
    if (spec.startAt) {
        parameters.push_back(platform::treeValueOrderBytes(*spec.startAt));
        binary.push_back(true);
        chosenSql += fmt::format(" AND value_order >= ${}", parameters.size());
    }
    if (spec.endAt) {
        parameters.push_back(platform::treeValueOrderBytes(*spec.endAt));
        binary.push_back(true);
        chosenSql += fmt::format(" AND value_order <= ${}", parameters.size());
    }
    // The sort only decides which rows the limit keeps, with the child's key breaking ties between
    // equal values. Reading downwards takes the last ones; the answer is then rebuilt by path, so
    // the row order is not needed later.
    chosenSql +=
        spec.limitToLast ? " ORDER BY value_order DESC, child_order DESC" : " ORDER BY value_order, child_order";
    chosenSql += fmt::format(" LIMIT {}", *count);
    // A field row's path is the child's path, the field and a slash.
    const std::string sql = "WITH chosen AS (SELECT left(path, length(path) - length($2) - 1) AS child FROM (" +
                            chosenSql +
                            ") AS fields) "
                            "SELECT chosen.child, nodes.path, nodes.value FROM chosen JOIN tree_nodes AS nodes "
                            "ON nodes.path >= chosen.child AND nodes.path < left(chosen.child, -1) || '0' "
                            "WHERE nodes.value IS NOT NULL";
    // For "Player/abc/score/" and the field "score", 17 - 5 - 1 leaves the 11 characters of
    // "Player/abc/". Dropping its slash and adding "0" gives the same upper bound as pastSubtree,
    // so the join collects the whole child.
    auto rows = execute(connection, sql, parameters, binary);
    TreeValue chosen = TreeValue::record(TreeValue::Children{});
    std::set<std::string> children;
    for (int row = 0; row < PQntuples(rows.get()); ++row) {
        // A child with several scalars returns several rows, so distinct paths are counted, not
        // rows.
        children.insert(field(rows, row, 0));
        TreePath below = decodeTreePath(std::string_view(field(rows, row, 1)).substr(parent.size()));
        chosen.setAt(below, scalarFrom(field(rows, row, 2)));
    }
    const int found = static_cast<int>(children.size());
    // Asked for the last 5 with only 3 found, the other two places could belong to children
    // without the field, so the full read must decide. A short answer stands for a first-count
    // query, where the check above found no such children, or when the range starts above null.
    if (found < *count && missingMayMatch && spec.limitToLast) return std::nullopt;
    return chosen;
}

TreeValue TreeStore::queryShallow(PGconn* connection, const TreePath& path, const TreeQueryTerms& spec) const {
    // A range of one child field that starts above null leaves out the children without the
    // field, so the index alone names the keys, however many there are.
    if (spec.order == TreeQueryTerms::Order::Child && spec.child.size() == 1 && spec.startAt &&
        !spec.startAt->isNull() && !spec.limitToFirst && !spec.limitToLast) {
        std::string sql = "SELECT path FROM tree_nodes WHERE grand = $1 AND field = $2 AND value_order >= $3";
        std::vector<std::optional<std::string>> parameters = {encodeTreePath(path), spec.child[0],
                                                              platform::treeValueOrderBytes(*spec.startAt)};
        std::vector<bool> binary = {false, false, true};
        if (spec.endAt) {
            parameters.push_back(platform::treeValueOrderBytes(*spec.endAt));
            binary.push_back(true);
            sql += " AND value_order <= $4";
        }
        auto rows = execute(connection, sql, parameters, binary);
        TreeValue::Children keys;
        for (int row = 0; row < PQntuples(rows.get()); ++row) {
            TreePath fieldPath = decodeTreePath(field(rows, row, 0));
            // The path ends in the field, so the child's key is the one before it: "abc" in
            // "Player/abc/score/". No child's subtree is read on this branch.
            keys.emplace(fieldPath[fieldPath.size() - 2], TreeValue(true));
        }
        return TreeValue::record(std::move(keys));
    }
    // Any other query needs the full selection first, since its limit or order decides which keys
    // remain.
    TreeValue chosen = query(connection, path, spec);
    TreeValue::Children keys;
    for (const auto& [key, unused] : chosen.children()) keys.emplace(key, TreeValue(true));
    return TreeValue::record(std::move(keys));
}

std::string TreeStore::etagOf(const TreeValue& value) { return etagOfJson(value.toJsonText()); }

std::string TreeStore::etagOfJson(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
    return '"' + hex(std::string(reinterpret_cast<char*>(digest), 16)) + '"';
}

// ---- writes and the change feed ----

namespace {

TreePath joinedPath(const TreePath& base, const TreePath& relative) {
    TreePath path = base;
    path.insert(path.end(), relative.begin(), relative.end());
    return path;
}

TreePath prefixOf(const TreePath& path, std::size_t depth) {
    return TreePath(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(depth));
}

// A write begun again after a deadlock PostgreSQL broke, or a place the rules read being busy.
constexpr int maxWriteAttempts = 16;

}  // namespace

// Sent on the write's pipeline, waiting for nothing but the counts of an emptied record's
// children. `message` is the change for the feed when this is the write's first place: it goes
// into the log with the first statement.
void TreeStore::applyChange(db::Pipeline& pipeline, PlaceLocks& locks, const TreePath& path, const TreeValue& value,
                            const std::string& message) const {
    const std::string encoded = encodeTreePath(path);
    std::vector<std::optional<std::string>> parameters;
    std::string erase = "DELETE FROM tree_nodes";
    if (!path.empty()) {
        erase += " WHERE path >= $1 AND path < $2";
        parameters = {encoded, pastSubtree(encoded)};
    }
    if (!message.empty()) {
        erase = fmt::format(
            "WITH gone AS ({}) SELECT pg_logical_emit_message(true, ${}, pg_current_xact_id()::text || ' ' || ${})",
            erase, parameters.size() + 1, parameters.size() + 2);
        parameters.push_back(std::string(treeChangePrefix));
        parameters.push_back(message);
    }
    pipeline.send(erase, parameters);
    if (!value.isNull()) {
        // The places above become records (a text there is replaced, as in the game's tree).
        // They are only raised or added, never rewritten: a row lock on a record that every
        // write below it touched would queue them all behind each other.
        nlohmann::json rows = nlohmann::json::array();
        for (std::size_t depth = 1; depth < path.size(); ++depth) {
            rows.push_back(rowFor(prefixOf(path, depth), nullptr));
            rows.back()["above"] = true;
        }
        TreePath at = path;
        appendRows(at, value, rows);
        // In slices, so that a large value is never one statement of hundreds of megabytes.
        constexpr std::size_t rowsPerStatement = 5000;
        for (std::size_t first = 0; first < rows.size(); first += rowsPerStatement) {
            const std::size_t last = std::min(rows.size(), first + rowsPerStatement);
            nlohmann::json slice(rows.begin() + static_cast<std::ptrdiff_t>(first),
                                 rows.begin() + static_cast<std::ptrdiff_t>(last));
            pipeline.send(R"sql(
WITH r AS (
    SELECT r.path, r.parent, decode(r.ko, 'hex') AS ko, r.grand, decode(r.co, 'hex') AS co, r.field,
           decode(r.vo, 'hex') AS vo, r.value, r.above
    FROM jsonb_to_recordset($1::jsonb) AS r(path text, parent text, ko text, grand text, co text, field text, vo text,
                                            value jsonb, above boolean)),
raised AS (
    UPDATE tree_nodes AS t SET value = NULL, value_order = r.vo FROM r
    WHERE r.above AND t.path = r.path AND t.value IS NOT NULL)
INSERT INTO tree_nodes (path, parent, key_order, grand, child_order, field, value_order, value)
SELECT path, parent, ko, grand, co, field, vo, value FROM r
ON CONFLICT (path) DO NOTHING)sql",
                          {slice.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)});
        }
        return;
    }
    // The tree holds no empty records: the places above that held only this one go too, once
    // no write still adds below them.
    for (std::size_t depth = path.empty() ? 0 : path.size() - 1; depth >= 1; --depth) {
        const TreePath above = prefixOf(path, depth);
        locks.lockForRemoval(above);
        const auto& removed = pipeline.execute(
            "DELETE FROM tree_nodes WHERE path = $1 AND value IS NULL AND NOT EXISTS "
            "(SELECT 1 FROM tree_nodes WHERE parent = $1)",
            {encodeTreePath(above)});
        if (std::string(PQcmdTuples(removed.get())) != "1") break;
    }
}

WriteOutcome TreeStore::write(PGconn* connection, const TreePath& base,
                              const std::vector<std::pair<TreePath, TreeValue>>& changes, bool patch,
                              const std::optional<std::string>& ifMatch,
                              const std::function<bool(const ValueAt&, const ValueAt&)>& allowed,
                              const platform::TreeMergeUpdate* merge) const {
    const auto conflict = [&](TreeValue current) {
        WriteOutcome lost;
        lost.kind = WriteOutcome::Kind::Conflict;
        lost.etag = etagOf(current);
        lost.value = std::move(current);
        return lost;
    };
    std::optional<std::string> seen;
    if (ifMatch) {
        // A tag that no longer matches loses without taking the node's lock: the node had
        // another value when it was read, whatever comes after. One that matches is checked
        // again under the lock, by the fingerprint of the rows read here.
        const SubtreeRead statement = fingerprintedRead(base);
        const auto rows = execute(connection, statement.sql, statement.parameters);
        TreeValue current = subtreeValue(rows, base);
        const std::string etag = etagOf(current);
        if (etag != *ifMatch && etag != '"' + *ifMatch + '"') return conflict(std::move(current));
        seen = PQntuples(rows.get()) > 0 ? field(rows, 0, 2) : std::string();
    }
    std::vector<TreePath> placesRead;
    for (int attempt = 1;; ++attempt) {
        try {
            return writeOnce(connection, base, changes, patch, seen, allowed, merge, placesRead);
        } catch (const PlaceBusy& busy) {
            if (attempt >= maxWriteAttempts) throw std::runtime_error("the places the rules read stay busy");
            placesRead.push_back(busy.place);
        } catch (const db::StatementFailed& failed) {
            if (failed.sqlState() == valueChangedState) return conflict(read(connection, base));
            if (!failed.worthRetrying() || attempt >= maxWriteAttempts) throw;
        }
    }
}

WriteOutcome TreeStore::writeOnce(PGconn* connection, const TreePath& base,
                                  const std::vector<std::pair<TreePath, TreeValue>>& changes, bool patch,
                                  const std::optional<std::string>& seen,
                                  const std::function<bool(const ValueAt&, const ValueAt&)>& allowed,
                                  const platform::TreeMergeUpdate* merge,
                                  const std::vector<TreePath>& placesRead) const {
    // One pipeline, one transaction: it waits only for what decides the write (a busy node,
    // a value the rules read), so a write the rules judge without the tree's values is one
    // round trip from its locks to its commit.
    db::Pipeline pipeline(connection);
    std::vector<TreePath> written;
    std::vector<TreePath> growing;
    for (const auto& [relative, value] : changes) {
        written.push_back(joinedPath(base, relative));
        if (!value.isNull()) growing.push_back(written.back());
    }
    // A merge's values are known only once joined: each place it may write may grow.
    if (merge)
        for (auto& place : platform::treeMergePaths(base, *merge)) {
            written.push_back(place);
            growing.push_back(std::move(place));
        }
    PlaceLocks locks(pipeline);
    std::vector<TreePath> locked = written;
    locked.insert(locked.end(), placesRead.begin(), placesRead.end());
    WriteOutcome outcome;
    const auto sendRead = [&](const TreePath& at) {
        const SubtreeRead statement = subtreeRead(at);
        return pipeline.send(statement.sql, statement.parameters);
    };
    locks.lock(locked, growing);
    if (seen) {
        // Compared where the values are, under the node's lock: an attempt that has lost fails
        // there, and PostgreSQL rolls it back without waiting for this server, so a losing
        // compare-and-set holds the node no longer than its check takes.
        const SubtreeRead check = unchangedCheck(base, *seen);
        pipeline.send(check.sql, check.parameters);
    }
    // What the rules read is held until the commit too, so that they judge the write by
    // values nobody changes under them.
    ValueAt dataAt = [&](const TreePath& at) {
        const auto claim = locks.take(at);
        const auto rows = sendRead(at);
        if (claim && !locks.settle(*claim)) throw PlaceBusy{at};
        return subtreeValue(pipeline.result(rows), at);
    };
    // A merge is joined here, holding its places, with what the tree holds now: no write can
    // come between the values it read and the ones it stores.
    std::vector<std::pair<TreePath, TreeValue>> joined;
    if (merge)
        for (auto& [at, value] : platform::resolveTreeMerge(base, *merge, dataAt))
            joined.emplace_back(TreePath(at.begin() + static_cast<std::ptrdiff_t>(base.size()), at.end()),
                                std::move(value));
    const auto& made = merge ? joined : changes;
    std::vector<TreePath> places;
    for (const auto& [relative, unused] : made) places.push_back(joinedPath(base, relative));
    ValueAt newDataAt = [&](const TreePath& at) {
        // A change at or above `at` replaces it whole: from the last one, what is stored there
        // is not read (a rule about the new value alone costs no round trip).
        std::optional<std::size_t> replacedBy;
        for (std::size_t i = 0; i < made.size(); ++i)
            if (places[i].size() <= at.size() && platform::treePathsOverlap(places[i], at)) replacedBy = i;
        TreeValue value = replacedBy ? TreeValue() : dataAt(at);
        for (std::size_t i = replacedBy.value_or(0); i < made.size(); ++i) {
            const TreePath& place = places[i];
            if (!platform::treePathsOverlap(place, at)) continue;
            if (place.size() >= at.size())
                value.setAt(std::span(place).subspan(at.size()), made[i].second);
            else
                value = made[i].second.at(std::span(at).subspan(place.size()));
        }
        return value;
    };
    if (allowed && !allowed(dataAt, newDataAt)) {
        outcome.kind = WriteOutcome::Kind::Refused;
        return outcome;
    }
    // The tree already holds everything the update joins: it is answered as made.
    if (made.empty()) return outcome;
    nlohmann::json logged = nlohmann::json::array();
    for (const auto& [relative, value] : made) logged.push_back({encodeTreePath(relative), value.toJson()});
    const nlohmann::json message = {{"path", encodeTreePath(base)}, {"patch", patch}, {"written", logged}};
    for (std::size_t i = 0; i < made.size(); ++i)
        applyChange(pipeline, locks, places[i], made[i].second,
                    i == 0 ? message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) : std::string());
    std::optional<db::Pipeline::Pending> after;
    if (seen) after = sendRead(base);
    pipeline.finish();
    if (seen) {
        outcome.value = subtreeValue(pipeline.result(*after), base);
        outcome.etag = etagOf(outcome.value);
    }
    return outcome;
}

namespace {

constexpr const char* logEndNow = "SELECT (pg_current_wal_insert_lsn() - '0/0'::pg_lsn)::text";

}  // namespace

std::int64_t TreeStore::holdForReading(PGconn* connection, const TreePath& path) {
    db::Pipeline pipeline(connection);
    PlaceLocks(pipeline).lock({path}, {});
    const auto end = pipeline.send(logEndNow);
    pipeline.finish();
    return std::stoll(field(pipeline.result(end), 0, 0));
}

std::int64_t TreeStore::logEnd(PGconn* connection) { return std::stoll(field(execute(connection, logEndNow), 0, 0)); }

std::optional<TreeChange> TreeStore::changeFromMessage(std::string_view content) {
    // "<transaction> <change as JSON>".
    const std::size_t space = content.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    auto message = nlohmann::json::parse(content.substr(space + 1), nullptr, false);
    if (!message.is_object() || !message.contains("path") || !message.contains("written")) return std::nullopt;
    try {
        TreeChange change;
        change.transaction = std::string(content.substr(0, space));
        change.path = decodeTreePath(message.at("path").get<std::string>());
        change.patch = message.value("patch", false);
        for (const auto& entry : message.at("written")) {
            auto value = TreeValue::fromJson(entry.at(1));
            change.written.emplace_back(decodeTreePath(entry.at(0).get<std::string>()), value ? *value : TreeValue());
        }
        return change;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

}  // namespace server::tree
