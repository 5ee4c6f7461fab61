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
// Every write takes the one row of tree_sequence first: writes commit one at a time in the
// order of their sequence numbers, which makes compare-and-set exact and lets every server
// read the change log without gaps. Good for the game's write rate; the next step past it is
// one sequence per top-level key.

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

namespace server::tree {

/// One committed write as the change log keeps it: where, whether it was a multi-path update,
/// and what it set at each relative path (one entry at {} for a replace). The values travel
/// with the change, so that each stream is told what that write did, not what a later
/// write left there.
struct TreeChange {
    std::int64_t sequence = 0;
    platform::TreePath path;
    bool patch = false;
    std::vector<std::pair<platform::TreePath, platform::TreeValue>> written;
    /// Seconds from the commit to the moment this server read it: the fan-out's lag.
    double ageSeconds = 0;
};

/// Reads the value at an absolute path, as stored or as it would be after the write.
using ValueAt = std::function<platform::TreeValue(const platform::TreePath&)>;

struct WriteOutcome {
    enum class Kind { Written, Conflict, Refused };
    Kind kind = Kind::Written;
    std::int64_t sequence = 0;
    /// The value at the path after the write, or the current one on a conflict.
    platform::TreeValue value;
    std::string etag;
};

/// The notification channel every server LISTENs on; the payload is the change's sequence.
inline constexpr const char* treeChangesChannel = "tree_changes";

class TreeStore {
public:
    /// Changes kept in the log for servers catching up (older ones are trimmed).
    explicit TreeStore(std::int64_t changeLogWindow = 100000) : changeLogWindow_(changeLogWindow) {}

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

    /// The sequence of the last committed write.
    static std::int64_t lastSequence(PGconn* connection);
    /// Logged changes after `sequence`, oldest first, at most `limit`.
    static std::vector<TreeChange> changesAfter(PGconn* connection, std::int64_t sequence, int limit);

private:
    void applyChange(PGconn* connection, const platform::TreePath& path, const platform::TreeValue& value) const;
    std::optional<platform::TreeValue> indexedQuery(PGconn* connection, const platform::TreePath& path,
                                                    const TreeQueryTerms& spec) const;

    std::int64_t changeLogWindow_;
};

/// "Player/abc/" for {"Player", "abc"}; "" for the root.
std::string encodeTreePath(const platform::TreePath& path);
platform::TreePath decodeTreePath(std::string_view encoded);

}  // namespace server::tree
