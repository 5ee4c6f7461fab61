#pragma once
// The embedded tree on disk: a snapshot of the whole tree, replaced atomically, and a
// journal of the writes made since, appended to and flushed before a write counts as
// saved. Beside them a lock file keeps a second process off the same files. Used by the
// store's worker thread only (open() by the store's constructor).
//
// Files, for the base path F: F (snapshot), F.journal, F.lock, and F.corrupt-<time> or
// F.journal.corrupt-<time> for damaged files set aside.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "platform/tree/TreePath.h"
#include "platform/tree/TreeValue.h"

namespace engine {
class Log;
}

namespace platform {

class TreeDurableFiles {
public:
    struct Contents {
        TreeValue root;
        std::uint64_t sequence = 0;  // of the last write they hold
    };
    struct Entry {
        std::uint64_t sequence;
        TreePath path;
        TreeValue value;
    };

    /// The log outlives this object.
    TreeDurableFiles(std::filesystem::path file, engine::Log& log);
    ~TreeDurableFiles();
    TreeDurableFiles(const TreeDurableFiles&) = delete;
    TreeDurableFiles& operator=(const TreeDurableFiles&) = delete;

    /// Locks the files and reads them: the snapshot, then the journal's writes after it. A
    /// damaged snapshot is set aside with the journal (the journal only makes sense on top
    /// of it) and the tree starts empty; an unfinished last journal record is dropped; damage
    /// inside the journal keeps the writes before it and sets a copy aside; a whole record that
    /// is no write (nested too deep, say) is passed over, keeping the writes before and after
    /// it, and the journal is set aside as a copy and folded into a new snapshot. Each is
    /// logged. The journal names the snapshot it continues: beside none, or beside another,
    /// both are set aside and the tree starts empty; a journal missing or empty beside its
    /// snapshot is logged as writes lost.
    /// When the files cannot be locked or written, the tree they hold is still returned and
    /// writable() is false.
    Contents open();
    /// Whether appends and snapshots can be made.
    bool writable() const { return journalFd_ >= 0; }

    /// Appends the writes (those not already in the snapshot) and flushes them to the disk;
    /// false with the reason in *error, leaving the journal as it was.
    bool append(std::span<const Entry> entries, std::string* error);
    /// Replaces the snapshot by this tree and empties the journal.
    bool writeSnapshot(const TreeValue& root, std::uint64_t sequence, std::string* error);

    std::uint64_t snapshotSequence() const { return snapshotSequence_; }
    std::size_t journalBytes() const { return journalBytes_; }
    std::size_t snapshotBytes() const { return snapshotBytes_; }

private:
    std::filesystem::path journalPath() const;
    bool readSnapshot(Contents& contents);
    void readJournal(Contents& contents, std::size_t& keepBytes, bool& fresh);
    std::filesystem::path setAside(const std::filesystem::path& file, bool keepOriginal);
    // A new journal's first bytes: its magic and the record naming the snapshot it continues.
    std::vector<std::uint8_t> journalStart() const;

    std::filesystem::path file_;
    engine::Log& log_;
    int lockFd_ = -1;
    bool locked_ = false;
    bool foldAfterOpen_ = false;  // the journal holds records to leave behind
    int journalFd_ = -1;
    std::uint64_t snapshotSequence_ = 0;
    std::uint64_t snapshotId_ = 0;  // 0: no snapshot, or one from before snapshots had ids
    std::size_t journalBytes_ = 0;
    std::size_t snapshotBytes_ = 0;
};

}  // namespace platform
