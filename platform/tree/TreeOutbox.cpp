#include "platform/tree/TreeOutbox.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/AtomicFile.h"
#include "engine/KeptFile.h"
#include "engine/Log.h"
#include "platform/tree/TreeFrames.h"

namespace platform {

namespace {

using nlohmann::json;

// Past this many "done" records with nothing waiting, the file is started afresh.
constexpr std::uint64_t kDoneRecordsBeforeRestart = 256;
// Far more waiting writes than a player makes offline, each at most a tree value's size.
constexpr std::uint64_t kMaxOutboxBytes = std::uint64_t{256} << 20;

}  // namespace

TreeOutbox::TreeOutbox(std::filesystem::path file, engine::Log& log) : file_(std::move(file)), log_(log) {
    std::error_code ec;
    if (file_.has_parent_path()) engine::createOwnerOnlyFolders(file_.parent_path(), ec);
    load();
    std::string error;
    fd_ = engine::openRegularFile(file_, O_WRONLY | O_CREAT | O_APPEND, 0600, &error);
    if (fd_ < 0) log_.error("tree outbox: cannot open {}: {}", engine::quote(file_.string()), error);
}

TreeOutbox::~TreeOutbox() {
    if (fd_ >= 0) ::close(fd_);
}

void TreeOutbox::load() {
    auto bytes = engine::readKeptFile(file_, kMaxOutboxBytes, log_, "tree outbox");
    if (!bytes) return;  // no outbox yet: nothing waits
    // Every write after a damaged record is still one the game made and said it had kept.
    const TreeFrameScan scan = scanTreeFrames(*bytes, AfterDamage::Resynchronise);
    for (const auto& payload : scan.payloads) {
        const json record = json::parse(payload.begin(), payload.end(), nullptr, false);
        const auto id = record.is_object() ? record.value("id", std::uint64_t{0}) : 0;
        if (id == 0) {
            log_.error("tree outbox: a record without an id in {}; it is passed over", engine::quote(file_.string()));
            continue;
        }
        nextId_ = std::max(nextId_, id + 1);
        if (record.value("op", "") == "done") {
            std::erase_if(pending_, [id](const Entry& entry) { return entry.id == id; });
            ++doneRecords_;
            continue;
        }
        Entry entry{id, {}, {}, {}};
        std::string problem;
        const auto& keys = record.contains("path") ? record["path"] : json();
        auto value = record.contains("value") ? TreeValue::fromJson(record["value"], &problem) : std::nullopt;
        if (record.value("op", "") == "merge" && record.contains("update")) {
            auto update = treeMergeUpdateFromJson(record["update"]);
            if (auto* merge = std::get_if<TreeMergeUpdate>(&update)) {
                entry.merge = std::move(*merge);
                value = TreeValue();
            }
        }
        if (!keys.is_array() || !value) {
            log_.error("tree outbox: a write that cannot be read in {}; it is passed over",
                       engine::quote(file_.string()));
            continue;
        }
        for (const auto& key : keys) entry.path.push_back(key.is_string() ? key.get<std::string>() : std::string());
        entry.value = std::move(*value);
        pending_.push_back(std::move(entry));
    }
    if (scan.end == TreeFrameScan::End::Clean) return;
    if (scan.end == TreeFrameScan::End::Damaged) {
        std::string why;
        const auto aside = engine::setAside(file_, true, &why);
        log_.error("tree outbox: {} damaged bytes in {} are passed over and the {} whole records around them kept; {}",
                   scan.damagedBytes, engine::quote(file_.string()), scan.payloads.size(),
                   aside.empty() ? "no copy could be set aside (" + why + ")"
                                 : "set a copy aside as " + engine::quote(aside.string()));
    } else {
        // What follows the good records was never a made write: its append did not end.
        log_.warning("tree outbox: {} bytes after the last good record of {} are dropped",
                     bytes->size() - scan.goodBytes, engine::quote(file_.string()));
    }
    // The file is rewritten with the whole records alone, so new ones follow a good one.
    std::vector<std::uint8_t> kept;
    for (const auto& payload : scan.payloads) appendTreeFrame(kept, payload);
    std::string error;
    if (!engine::writeFileAtomically(file_, kept, &error, engine::FileAccess::OwnerOnly))
        log_.error("tree outbox: {} cannot be rewritten without its damage: {}", engine::quote(file_.string()), error);
}

bool TreeOutbox::writeRecordLocked(const std::string& text) {
    if (fd_ < 0) return false;
    std::vector<std::uint8_t> frame;
    appendTreeFrame(frame, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    return engine::writeAll(fd_, frame);
}

bool TreeOutbox::appendRecordLocked(const std::string& text) {
    return writeRecordLocked(text) && ::fdatasync(fd_) == 0;
}

std::optional<std::uint64_t> TreeOutbox::append(const TreePath& path, const TreeValue& value) {
    return appendEntry(Entry{0, path, value, std::nullopt});
}

std::optional<std::uint64_t> TreeOutbox::appendMerge(const TreePath& base, const TreeMergeUpdate& update) {
    return appendEntry(Entry{0, base, TreeValue(), update});
}

std::optional<std::uint64_t> TreeOutbox::appendEntry(Entry entry) {
    std::unique_lock lock(mutex_);
    const std::uint64_t id = nextId_;
    entry.id = id;
    json record = {{"op", "put"}, {"id", entry.id}, {"path", entry.path}, {"value", entry.value.toJson()}};
    if (entry.merge) {
        record["op"] = "merge";
        record.erase("value");
        record["update"] = treeMergeUpdateJson(*entry.merge);
    }
    const TreePath path = entry.path;
    bool kept = writeRecordLocked(record.dump(-1, ' ', false, json::error_handler_t::replace));
    if (kept) {
        ++nextId_;
        pending_.push_back(std::move(entry));
        // The flush runs without the lock: a slow disk holds this write back, but not the
        // sender's confirmations nor anyone asking what waits. (The entry may go out before
        // it is on the disk; it is made, for the caller, only once it is.)
        const int fd = fd_;
        ++flushing_;  // the file is not started afresh under the flush
        lock.unlock();
        kept = ::fdatasync(fd) == 0;
        lock.lock();
        --flushing_;
        if (!kept) std::erase_if(pending_, [id](const Entry& waiting) { return waiting.id == id; });
    }
    if (!kept) {
        log_.error("tree outbox: a write at {} could not be kept on the disk; it is not made", toSlashPath(path));
        return std::nullopt;
    }
    return id;
}

void TreeOutbox::confirm(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    const auto before = pending_.size();
    std::erase_if(pending_, [id](const Entry& entry) { return entry.id == id; });
    if (pending_.size() == before) return;
    // Without its "done" record the entry would only be sent once more after a restart,
    // which its full value makes harmless: so the record is not flushed, and a failure here
    // needs no more than a log line.
    if (!writeRecordLocked(json{{"op", "done"}, {"id", id}}.dump()))
        log_.warning("tree outbox: the server's confirmation of write {} could not be noted", id);
    ++doneRecords_;
    if (pending_.empty() && flushing_ == 0 && doneRecords_ >= kDoneRecordsBeforeRestart) startAfreshLocked();
}

void TreeOutbox::startAfreshLocked() {
    std::string error;
    if (!engine::writeFileAtomically(file_, std::string_view(), &error, engine::FileAccess::OwnerOnly)) {
        log_.warning("tree outbox: {} could not be started afresh: {}", engine::quote(file_.string()), error);
        return;
    }
    if (fd_ >= 0) ::close(fd_);
    fd_ = engine::openRegularFile(file_, O_WRONLY | O_CREAT | O_APPEND, 0600);
    doneRecords_ = 0;
    // The new file opens with the last id's "done", so that ids go on increasing after a
    // restart and an entry is never taken for an older one in a log line.
    if (!appendRecordLocked(json{{"op", "done"}, {"id", nextId_ - 1}}.dump()))
        log_.warning("tree outbox: {} could not be started afresh", engine::quote(file_.string()));
}

std::deque<TreeOutbox::Entry> TreeOutbox::pending() const {
    std::lock_guard lock(mutex_);
    return pending_;
}

std::optional<TreeOutbox::Entry> TreeOutbox::front() const {
    std::lock_guard lock(mutex_);
    if (pending_.empty()) return std::nullopt;
    return pending_.front();
}

}  // namespace platform
