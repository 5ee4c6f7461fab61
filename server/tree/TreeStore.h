#pragma once
// The tree in PostgreSQL: one row per node, keyed by its path, so that a subtree is one
// range of the primary key and a write touches only the rows at and above what it changes.
//
// The path is stored as its keys each followed by "/" ("Player/abc/"), compared bytewise
// (COLLATE "C"), so "everything below p" is the range [p, p with its last "/" raised by one).
// Ordered queries read an index instead of the children: every row also carries the ordering
// bytes of its value (platform/tree/TreeOrderBytes), its key's ordering bytes, and its
// grandparent's path, so "children of p ordered by their field f, last five" is the end of
// one index range over (grandparent, field, value order, child key order). A record is a row
// with no value of its own, so a child whose field is a record sorts where records sort.
//
// Writes lock only the places they change (server/tree/PlaceLocks): writes to different
// places commit in parallel. Each write also puts its change into PostgreSQL's write-ahead
// log as a logical message, which every server reads back in commit order through a
// replication slot of its own (server/events/ChangeFeed; docs/change-feed.md).

#include <libpq-fe.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/tree/TreeMerge.h"
#include "platform/tree/TreePath.h"
#include "platform/tree/TreeValue.h"
#include "server/tree/TreeQueryTerms.h"

namespace server::db {
class Pipeline;
}

namespace server::tree {

/// One committed write as the change feed carries it: where, whether it was a multi-path
/// update, and what it set at each relative path (one entry at {} for a replace). The values
/// travel with the change, so that each stream is told what that write did, not what a later
/// write left there.
struct TreeChange {
    /// The end of the write's commit in the write-ahead log: later commits have larger ones.
    std::int64_t sequence = 0;
    platform::TreePath path;
    bool patch = false;
    std::vector<std::pair<platform::TreePath, platform::TreeValue>> written;
    /// Seconds from the commit to the moment this server read it: the fan-out's lag.
    double ageSeconds = 0;
    /// The writing transaction's id (xid8): the feed can see its commit in the log a moment
    /// before other transactions can read what it wrote.
    std::string transaction;
};

/// Reads the value at an absolute path, as stored or as it would be after the write.
using ValueAt = std::function<platform::TreeValue(const platform::TreePath&)>;

struct WriteOutcome {
    enum class Kind { Written, Conflict, Refused };
    Kind kind = Kind::Written;
    /// The value at the path after the write, or the current one on a conflict.
    platform::TreeValue value;
    std::string etag;
};

/// The prefix of the logical messages that carry the tree's changes, and the publication
/// (of no table) the change feed decodes them through.
inline constexpr const char* treeChangePrefix = "lumapip.tree";
inline constexpr const char* treeChangePublication = "lumapip_feed";

class TreeStore {
public:
    /// Brings the tables and indexes to this server's version (server/db/Migrations.h): nothing
    /// is locked when they are at it already, so servers start beside live ones.
    static void createSchema(PGconn* connection);

    /// The value at the path; null when absent.
    platform::TreeValue read(PGconn* connection, const platform::TreePath& path) const;
    /// The child keys of the record at the path, each true; a scalar as it is.
    platform::TreeValue readShallow(PGconn* connection, const platform::TreePath& path) const;
    /// The query's chosen children at the path.
    platform::TreeValue query(PGconn* connection, const platform::TreePath& path, const TreeQueryTerms& spec) const;
    /// Only the keys of the query's chosen children, each true (a count of a range: the
    /// player's rank is one more than the children scoring above them).
    platform::TreeValue queryShallow(PGconn* connection, const platform::TreePath& path,
                                     const TreeQueryTerms& spec) const;
    /// The version of a value: equal values, equal tags. Any thread.
    static std::string etagOf(const platform::TreeValue& value);
    /// The same for the value's JSON text (TreeValue::toJsonText).
    static std::string etagOfJson(const std::string& jsonText);

    /// Sets each (relative path, value) below `base` in one transaction (null deletes; a
    /// multi-path update when `patch`). With `ifMatch`, only when the value at `base` still has
    /// that tag. `allowed(dataAt, newDataAt)` decides inside the transaction. Throws
    /// DatabaseUnavailable when the commit cannot be known to have happened. With `merge`, the
    /// changes are that update's joins with the values as they are once the write holds the
    /// lock (`changes` is then ignored); an update that changes nothing commits nothing.
    WriteOutcome write(PGconn* connection, const platform::TreePath& base,
                       const std::vector<std::pair<platform::TreePath, platform::TreeValue>>& changes, bool patch,
                       const std::optional<std::string>& ifMatch,
                       const std::function<bool(const ValueAt& dataAt, const ValueAt& newDataAt)>& allowed,
                       const platform::TreeMergeUpdate* merge = nullptr) const;

    /// Inside a transaction: waits until no write at, above or below the path is under way and
    /// keeps them out until the transaction ends. The answer is the log's end then: a change
    /// to the place with a sequence up to it is in what the transaction reads, any later one not.
    static std::int64_t holdForReading(PGconn* connection, const platform::TreePath& path);
    /// The write-ahead log's end now: every write answered before has a sequence up to it.
    static std::int64_t logEnd(PGconn* connection);
    /// The change a logical message with the tree's prefix carries; nullopt when it is not one.
    static std::optional<TreeChange> changeFromMessage(std::string_view content);

private:
    WriteOutcome writeOnce(PGconn* connection, const platform::TreePath& base,
                           const std::vector<std::pair<platform::TreePath, platform::TreeValue>>& changes, bool patch,
                           const std::optional<std::string>& seen,
                           const std::function<bool(const ValueAt& dataAt, const ValueAt& newDataAt)>& allowed,
                           const platform::TreeMergeUpdate* merge,
                           const std::vector<platform::TreePath>& placesRead) const;
    void applyChange(db::Pipeline& pipeline, class PlaceLocks& locks, const platform::TreePath& path,
                     const platform::TreeValue& value, const std::string& message) const;
    std::optional<platform::TreeValue> indexedQuery(PGconn* connection, const platform::TreePath& path,
                                                    const TreeQueryTerms& spec) const;
};

/// "Player/abc/" for {"Player", "abc"}; "" for the root.
std::string encodeTreePath(const platform::TreePath& path);
platform::TreePath decodeTreePath(std::string_view encoded);

}  // namespace server::tree
