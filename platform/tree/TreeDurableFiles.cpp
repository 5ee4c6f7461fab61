#include "platform/tree/TreeDurableFiles.h"

// Index
//   record encoding
//   open: lock, snapshot, journal
//   append and snapshot

#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>
#include <random>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/AtomicFile.h"
#include "engine/KeptFile.h"
#include "engine/Log.h"
#include "platform/tree/CborNesting.h"
#include "platform/tree/TreeFrames.h"
#include "platform/tree/TreeKey.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// The first bytes of each file, so that some other file in its place is not read as ours.
constexpr std::array<std::uint8_t, 8> snapshotMagic{'L', 'P', 'T', 'R', 'E', 'E', '1', '\n'};
// A journal of the first kind names no snapshot; one of the second opens with a record that
// names the snapshot it continues (its id and its last write's sequence).
constexpr std::array<std::uint8_t, 8> unnamedJournalMagic{'L', 'P', 'J', 'R', 'N', 'L', '1', '\n'};
constexpr std::array<std::uint8_t, 8> journalMagic{'L', 'P', 'J', 'R', 'N', 'L', '2', '\n'};
// Many times the largest value the tree may hold: a larger file is not a tree of ours.
constexpr std::uint64_t kMaxTreeFileBytes = std::uint64_t{512} << 20;

std::string lastSystemError() { return std::error_code(errno, std::generic_category()).message(); }

bool fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

bool startsWith(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> prefix) {
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

// --- record encoding ------------------------------------------------------------------------
// Payloads are CBOR: it keeps every text byte for byte (JSON text would have to reject or
// alter text that is not UTF-8) and is quicker to read back.

// The CBOR of a payload as JSON; discarded when it is not CBOR. The library throws even when
// asked not to for a few inputs (a declared array length beyond what it can hold), so
// those are caught here and read as damage like any other.
nlohmann::json decodeCbor(std::span<const std::uint8_t> payload) {
    try {
        return nlohmann::json::from_cbor(payload.begin(), payload.end(), true, false);
    } catch (const nlohmann::json::exception&) {
        return nlohmann::json(nlohmann::json::value_t::discarded);
    }
}

// A new snapshot's id: its journal names it, so a journal is never read over another tree.
std::uint64_t newSnapshotId() {
    std::random_device device;
    std::uint64_t id = 0;
    while (id == 0) id = (std::uint64_t{device()} << 32) | device();
    return id;
}

std::vector<std::uint8_t> encodeEntry(const TreeDurableFiles::Entry& entry) {
    nlohmann::json record = {{"s", entry.sequence}, {"p", entry.path}, {"v", entry.value.toJson()}};
    return nlohmann::json::to_cbor(record);
}

// A record: a map around the path's list and the value, so one level more than the tree's.
constexpr int maxRecordLevels = maxTreeDepth + 1;

std::optional<TreeDurableFiles::Entry> decodeEntry(std::span<const std::uint8_t> payload) {
    if (!cborNestsAtMost(payload, maxRecordLevels)) return std::nullopt;
    auto record = decodeCbor(payload);
    if (record.is_discarded() || !record.is_object()) return std::nullopt;
    auto sequence = record.find("s");
    auto path = record.find("p");
    auto value = record.find("v");
    if (sequence == record.end() || !sequence->is_number_unsigned() || path == record.end() || !path->is_array() ||
        value == record.end())
        return std::nullopt;
    TreeDurableFiles::Entry entry{sequence->get<std::uint64_t>(), {}, {}};
    for (const auto& key : *path) {
        if (!key.is_string() || !isValidTreeKey(key.get_ref<const std::string&>())) return std::nullopt;
        entry.path.push_back(key.get<std::string>());
    }
    if (entry.path.size() > static_cast<std::size_t>(maxTreeDepth)) return std::nullopt;
    auto tree = TreeValue::fromJson(*value);
    if (!tree || tree->problemForStoring(maxTreeDepth - static_cast<int>(entry.path.size()))) return std::nullopt;
    entry.value = std::move(*tree);
    return entry;
}

}  // namespace

// --- open: lock, snapshot, journal ----------------------------------------------------------

TreeDurableFiles::TreeDurableFiles(fs::path file, engine::Log& log) : file_(std::move(file)), log_(log) {}

TreeDurableFiles::~TreeDurableFiles() {
    if (journalFd_ >= 0) ::close(journalFd_);
    if (lockFd_ >= 0) ::close(lockFd_);  // also releases the lock
}

fs::path TreeDurableFiles::journalPath() const { return fs::path(file_.string() + ".journal"); }

fs::path TreeDurableFiles::setAside(const fs::path& file, bool keepOriginal) {
    std::string why;
    fs::path target = engine::setAside(file, keepOriginal, &why);
    if (target.empty()) log_.error("tree: could not set {} aside: {}", file.string(), why);
    return target;
}

bool TreeDurableFiles::readSnapshot(Contents& contents) {
    std::error_code ec;
    if (!fs::exists(file_, ec)) return true;
    std::string problem;
    auto bytes = engine::readFile(file_, kMaxTreeFileBytes, &problem);
    if (bytes) {
        std::span<const std::uint8_t> all(*bytes);
        auto scan =
            startsWith(all, snapshotMagic) ? scanTreeFrames(all.subspan(snapshotMagic.size())) : TreeFrameScan{};
        if (scan.payloads.size() == 1 && scan.end == TreeFrameScan::End::Clean &&
            cborNestsAtMost(scan.payloads[0], maxRecordLevels)) {
            auto record = decodeCbor(scan.payloads[0]);
            auto sequence = record.is_object() ? record.find("s") : record.end();
            auto value = record.is_object() ? record.find("v") : record.end();
            auto id = record.is_object() ? record.find("i") : record.end();
            if (sequence != record.end() && sequence->is_number_unsigned() && value != record.end()) {
                if (auto tree = TreeValue::fromJson(*value)) {
                    contents.root = std::move(*tree);
                    contents.sequence = sequence->get<std::uint64_t>();
                    snapshotSequence_ = contents.sequence;
                    // A snapshot from before snapshots had ids is 0, as no snapshot is.
                    snapshotId_ = id != record.end() && id->is_number_unsigned() ? id->get<std::uint64_t>() : 0;
                    snapshotBytes_ = bytes->size();
                    return true;
                }
            }
        }
        problem = "its content is damaged";
    }
    log_.error("tree: cannot read the saved tree {}: {}", file_.string(), problem);
    return false;
}

std::vector<std::uint8_t> TreeDurableFiles::journalStart() const {
    std::vector<std::uint8_t> bytes(journalMagic.begin(), journalMagic.end());
    appendTreeFrame(bytes, nlohmann::json::to_cbor(nlohmann::json{{"i", snapshotId_}, {"s", snapshotSequence_}}));
    return bytes;
}

void TreeDurableFiles::readJournal(Contents& contents, std::size_t& keepBytes, bool& fresh) {
    fresh = true;
    keepBytes = 0;
    std::error_code ec;
    auto journal = journalPath();
    const bool haveSnapshot = snapshotBytes_ > 0;
    const bool missing = !fs::exists(journal, ec);
    if (missing || fs::file_size(journal, ec) == 0) {
        // Every snapshot is written with its journal beside it, never empty.
        if (haveSnapshot)
            log_.error("tree: the journal of the saved tree {} is {}: writes made after the tree was saved are lost",
                       file_.string(), missing ? "missing" : "empty");
        return;
    }
    std::string problem;
    engine::ReadFailure failure = engine::ReadFailure::Unreadable;
    auto bytes = engine::readFile(journal, kMaxTreeFileBytes, &problem, &failure);
    if (!bytes) {
        // Something that cannot be a journal goes, so that a new one can be kept in its place.
        const bool refused = failure == engine::ReadFailure::NotRegular || failure == engine::ReadFailure::TooLarge;
        log_.error("tree: cannot read the journal {}: {}; its writes are missing from this run{}", journal.string(),
                   problem, refused && locked_ ? ", set aside as " + setAside(journal, false).string() : std::string());
        return;
    }
    std::span<const std::uint8_t> all(*bytes);
    const bool named = startsWith(all, journalMagic);
    if (!named && !startsWith(all, unnamedJournalMagic)) {
        // A journal cut while its first bytes were written is only an empty journal.
        bool unfinishedStart =
            all.size() < journalMagic.size() && std::equal(all.begin(), all.end(), journalMagic.begin());
        if (!unfinishedStart)
            log_.error("tree: the journal {} is not one of ours; {}", journal.string(),
                       locked_ ? "set aside as " + setAside(journal, false).string() : std::string("ignored"));
        return;
    }
    auto records = all.subspan(journalMagic.size());
    auto scan = scanTreeFrames(records);
    std::optional<std::pair<std::uint64_t, std::uint64_t>> continues;  // the snapshot's id and sequence
    if (named) {
        // Without its naming record (cut while it was written) the journal holds no write yet.
        if (scan.payloads.empty()) return;
        const auto name = decodeCbor(scan.payloads.front());
        const auto id = name.is_object() ? name.find("i") : name.end();
        const auto sequence = name.is_object() ? name.find("s") : name.end();
        if (id == name.end() || !id->is_number_unsigned() || sequence == name.end() ||
            !sequence->is_number_unsigned()) {
            log_.error("tree: the journal {} does not say which saved tree it continues; {}", journal.string(),
                       locked_ ? "set aside as " + setAside(journal, false).string() : std::string("ignored"));
            return;
        }
        continues.emplace(id->get<std::uint64_t>(), sequence->get<std::uint64_t>());
    }
    fresh = false;
    std::size_t goodBytes = 0;
    std::size_t replayed = 0;
    std::size_t skipped = 0;
    for (std::size_t i = continues ? 1 : 0; i < scan.payloads.size(); ++i) {
        const auto payload = scan.payloads[i];
        // A record whose checksum holds but which cannot be a write (nested too deep, a key
        // the tree may not hold) is passed over: the writes after it are still good.
        if (auto entry = decodeEntry(payload)) {
            if (entry->sequence > contents.sequence) {
                contents.root.setAt(entry->path, std::move(entry->value));
                contents.sequence = entry->sequence;
                ++replayed;
            }
        } else {
            ++skipped;
        }
    }
    if (!scan.payloads.empty()) {
        const auto last = scan.payloads.back();
        goodBytes = static_cast<std::size_t>(last.data() + last.size() - records.data());
    }
    const std::pair<std::uint64_t, std::uint64_t> found{snapshotId_, snapshotSequence_};
    if (continues && *continues != found) {
        // A kill between a new snapshot and its journal's reset leaves the journal of the
        // snapshot before, all of it already in the new one: nothing of it is replayed.
        const bool folded = replayed == 0 && continues->second <= snapshotSequence_ && haveSnapshot;
        if (folded) {
            // Started again naming the snapshot, so the writes that follow are read on it.
            fresh = true;
            keepBytes = 0;
            return;
        }
        contents = {};
        fresh = true;
        keepBytes = 0;
        std::string aside = "left as they are";
        if (locked_) {
            const auto journalAside = setAside(journal, false);
            const auto snapshotAside = haveSnapshot ? setAside(file_, false) : fs::path();
            aside = "the journal set aside as " + journalAside.string() +
                    (haveSnapshot ? " and the saved tree as " + snapshotAside.string() : std::string());
            snapshotSequence_ = 0;
            snapshotId_ = 0;
            snapshotBytes_ = 0;
        }
        log_.error(
            "tree: the journal {} continues a saved tree that is not there (it continues tree {} at write {}; {}); "
            "{}, and the tree starts empty",
            journal.string(), continues->first, continues->second,
            haveSnapshot ? fmt::format("{} holds tree {} at write {}", file_.string(), found.first, found.second)
                         : file_.string() + " is missing",
            aside);
        return;
    }
    keepBytes = journalMagic.size() + goodBytes;
    if (scan.end == TreeFrameScan::End::TornTail) {
        log_.warning("tree: dropped an unfinished write of {} bytes at the end of {}", records.size() - goodBytes,
                     journal.string());
    } else if (scan.end == TreeFrameScan::End::Damaged) {
        log_.error("tree: the journal {} is damaged after {} good writes; kept those{}", journal.string(), replayed,
                   locked_ ? ", set a copy aside as " + setAside(journal, true).string() : std::string());
    }
    if (skipped > 0) {
        log_.error("tree: passed over {} unreadable writes in the journal {} and kept the {} good ones{}", skipped,
                   journal.string(), replayed,
                   locked_ && scan.end != TreeFrameScan::End::Damaged
                       ? ", set a copy aside as " + setAside(journal, true).string()
                       : std::string());
        // Folded into a new snapshot once the files are open, so the bad records go.
        foldAfterOpen_ = true;
    }
}

TreeDurableFiles::Contents TreeDurableFiles::open() {
    Contents contents;
    std::error_code ec;
    if (file_.has_parent_path()) fs::create_directories(file_.parent_path(), ec);

    // Two processes appending to one journal would lose each other's writes.
    fs::path lockPath(file_.string() + ".lock");
    lockFd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    bool locked = lockFd_ >= 0 && ::flock(lockFd_, LOCK_EX | LOCK_NB) == 0;
    locked_ = locked;  // without the lock the files are another process's: read them, change nothing
    if (!locked) {
        log_.error("tree: cannot lock {} ({}); this run keeps its changes in memory only", lockPath.string(),
                   lockFd_ < 0 ? lastSystemError() : std::string("another process has the tree open"));
        if (lockFd_ >= 0) ::close(lockFd_);
        lockFd_ = -1;
    }

    std::size_t keepBytes = 0;
    bool fresh = true;
    if (readSnapshot(contents)) {
        readJournal(contents, keepBytes, fresh);
    } else {
        contents = {};
        snapshotSequence_ = 0;
        if (locked) {
            auto snapshotAside = setAside(file_, false);
            auto journal = journalPath();
            auto journalAside = fs::exists(journal, ec) ? setAside(journal, false) : fs::path();
            log_.error("tree: set the damaged tree aside as {} (journal: {}); starting with an empty tree",
                       snapshotAside.string(), journalAside.empty() ? std::string("none") : journalAside.string());
        }
    }
    if (!locked) return contents;

    auto journal = journalPath();
    // A journal started afresh replaces the old one whole, so a kill never leaves an empty
    // journal beside a snapshot; one kept is cut after its last good record.
    if (fresh) keepBytes = 0;
    const auto start = journalStart();
    std::string journalError;
    if (keepBytes == 0 && !engine::writeFileAtomically(journal, start, &journalError, engine::FileAccess::OwnerOnly)) {
        log_.error("tree: cannot start the journal {} ({}); this run keeps its changes in memory only",
                   journal.string(), journalError);
        return contents;
    }
    journalFd_ = engine::openRegularFile(journal, O_RDWR | O_APPEND, 0, &journalError);
    if (journalFd_ < 0) {
        log_.error("tree: cannot open the journal {} ({}); this run keeps its changes in memory only", journal.string(),
                   journalError);
        return contents;
    }
    if (keepBytes > 0 &&
        (::ftruncate(journalFd_, static_cast<off_t>(keepBytes)) != 0 || ::fdatasync(journalFd_) != 0)) {
        log_.error("tree: cannot prepare the journal {} ({}); this run keeps its changes in memory only",
                   journal.string(), lastSystemError());
        ::close(journalFd_);
        journalFd_ = -1;
        return contents;
    }
    journalBytes_ = keepBytes > 0 ? keepBytes : start.size();
    engine::syncFolder(file_.parent_path());
    if (foldAfterOpen_) {
        std::string error;
        if (!writeSnapshot(contents.root, contents.sequence, &error))
            log_.error("tree: cannot fold the journal {} into a snapshot: {}; its bad records stay", journal.string(),
                       error);
    }
    return contents;
}

// --- append and snapshot --------------------------------------------------------------------

bool TreeDurableFiles::append(std::span<const Entry> entries, std::string* error) {
    if (journalFd_ < 0) return fail(error, "the journal is not open");
    std::vector<std::uint8_t> bytes;
    if (journalBytes_ == 0) bytes = journalStart();  // after a failed reset
    for (const auto& entry : entries)
        if (entry.sequence > snapshotSequence_) appendTreeFrame(bytes, encodeEntry(entry));
    if (bytes.empty()) return true;
    if (!engine::writeAll(journalFd_, bytes) || ::fdatasync(journalFd_) != 0) {
        std::string reason = lastSystemError();
        // Whatever part reached the file goes again, so the next append does not follow a
        // broken record.
        if (::ftruncate(journalFd_, static_cast<off_t>(journalBytes_)) != 0)
            reason += fmt::format(", and cutting it back failed: {}", lastSystemError());
        return fail(error, fmt::format("cannot append to {}: {}", journalPath().string(), reason));
    }
    journalBytes_ += bytes.size();
    return true;
}

bool TreeDurableFiles::writeSnapshot(const TreeValue& root, std::uint64_t sequence, std::string* error) {
    if (journalFd_ < 0) return fail(error, "the files are not open for writing");
    const std::uint64_t id = newSnapshotId();
    nlohmann::json record = {{"s", sequence}, {"i", id}, {"v", root.toJson()}};
    std::vector<std::uint8_t> bytes(snapshotMagic.begin(), snapshotMagic.end());
    appendTreeFrame(bytes, nlohmann::json::to_cbor(record));
    std::string reason;
    if (!engine::writeFileAtomically(file_, bytes, &reason, engine::FileAccess::OwnerOnly)) return fail(error, reason);
    snapshotSequence_ = sequence;
    snapshotId_ = id;
    snapshotBytes_ = bytes.size();

    // Every journal record is in the snapshot now; the new journal names it. It replaces the
    // old one whole, so a kill leaves the old journal (all of it in the snapshot already) or
    // the new one, never an empty one. Should that fail, the old records stay behind
    // harmlessly: reading skips those the snapshot already holds.
    const fs::path journal = journalPath();
    if (!engine::writeFileAtomically(journal, journalStart(), &reason, engine::FileAccess::OwnerOnly)) {
        log_.error("tree: cannot restart the journal {}: {}", journal.string(), reason);
        return true;
    }
    std::string openError;
    const int fd = engine::openRegularFile(journal, O_RDWR | O_APPEND, 0, &openError);
    if (fd < 0) {
        log_.error("tree: cannot reopen the restarted journal {}: {}; this run keeps its changes in memory only",
                   journal.string(), openError);
        ::close(journalFd_);
        journalFd_ = -1;
        return true;
    }
    ::close(journalFd_);
    journalFd_ = fd;
    journalBytes_ = journalStart().size();
    return true;
}

}  // namespace platform
