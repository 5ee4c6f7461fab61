#pragma once
// The networked tree's outbox: every write the server has not yet confirmed, kept in a file
// of the data folder so that a kill of the game, or a server that is away, loses none.
//
// A write counts as made only once its entry is appended and flushed to the disk. Entries
// carry increasing ids and are sent in id order; a confirmed one gets a "done" record (not
// flushed: without it the entry is only sent once more) and is dropped, and the file starts
// afresh once nothing is left waiting. Every entry is the full
// value for its path (a PUT) or a merging update (a PATCH whose joins are idempotent), so
// sending one again after a kill that fell between the server's commit and the "done" record
// leaves the server as one sending would: the write reaches it once in effect. The file's records are framed with a
// length and a checksum, so a torn last append is dropped on load. Any thread.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>

#include "platform/tree/TreeMerge.h"
#include "platform/tree/TreePath.h"
#include "platform/tree/TreeValue.h"

namespace engine {
class Log;
}

namespace platform {

class TreeOutbox {
public:
    struct Entry {
        std::uint64_t id = 0;
        TreePath path;
        TreeValue value;                       // null deletes
        std::optional<TreeMergeUpdate> merge;  // set: an update below `path`, and `value` is unused
    };

    /// Loads the entries the file still holds (a damaged tail is logged and dropped). The
    /// log outlives the outbox.
    TreeOutbox(std::filesystem::path file, engine::Log& log);
    ~TreeOutbox();
    TreeOutbox(const TreeOutbox&) = delete;
    TreeOutbox& operator=(const TreeOutbox&) = delete;

    /// Keeps the write durably and returns its id; nullopt (logged) when the disk refused it,
    /// in which case the write is not made.
    std::optional<std::uint64_t> append(const TreePath& path, const TreeValue& value);
    /// The same for a merging update below `base`.
    std::optional<std::uint64_t> appendMerge(const TreePath& base, const TreeMergeUpdate& update);
    /// The server has the entry: it is not sent again, not even after a restart.
    void confirm(std::uint64_t id);
    /// The entries waiting, oldest first.
    std::deque<Entry> pending() const;
    /// The oldest entry waiting, if any.
    std::optional<Entry> front() const;
    const std::filesystem::path& file() const { return file_; }

private:
    void load();
    bool writeRecordLocked(const std::string& json);   // to the file, not flushed
    bool appendRecordLocked(const std::string& json);  // to the file and flushed
    std::optional<std::uint64_t> appendEntry(Entry entry);
    void startAfreshLocked();

    const std::filesystem::path file_;
    engine::Log& log_;
    mutable std::mutex mutex_;  // guards everything below
    int fd_ = -1;
    std::deque<Entry> pending_;
    std::uint64_t nextId_ = 1;
    std::uint64_t doneRecords_ = 0;
    int flushing_ = 0;  // appends flushing their entry without the lock
};

}  // namespace platform
