#include "server/events/ChangeFeed.h"

#include <poll.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <random>

#include <fmt/format.h>

#include "server/db/DatabaseUnavailable.h"
#include "server/db/PgResult.h"
#include "server/db/StatementFailed.h"
#include "server/tree/TreeStore.h"

namespace server::events {

namespace {

using namespace std::chrono_literals;

// PostgreSQL counts its times in microseconds from 2000-01-01.
constexpr std::int64_t postgresEpochSeconds = 946684800;
// A slot whose server has not said it was alive for this long belongs to a server that is gone.
constexpr const char* abandonedAfter = "10 minutes";

std::int64_t bigEndian64(const char* bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return static_cast<std::int64_t>(value);
}

std::int32_t bigEndian32(const char* bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return static_cast<std::int32_t>(value);
}

void putBigEndian64(std::string& out, std::int64_t value) {
    for (int shift = 56; shift >= 0; shift -= 8)
        out += static_cast<char>((static_cast<std::uint64_t>(value) >> shift) & 0xff);
}

std::int64_t postgresNow() {
    auto since = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::microseconds>(since).count() - postgresEpochSeconds * 1000000;
}

std::string lsnText(std::int64_t position) {
    auto value = static_cast<std::uint64_t>(position);
    return fmt::format("{:X}/{:X}", value >> 32, value & 0xffffffffu);
}

std::string freshSlotName() {
    std::random_device random;
    return fmt::format("lumapip_{:08x}{:08x}", random(), random());
}

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

}  // namespace

ChangeFeed::ChangeFeed(db::ConnectionPool& pool, StreamHub& hub, engine::Log& log, std::function<void(double)> lagSeen,
                       tree::TreeQueryCache* queryCache)
    : pool_(pool),
      hub_(hub),
      log_(log),
      lagSeen_(std::move(lagSeen)),
      queryCache_(queryCache),
      slot_(freshSlotName()) {}

ChangeFeed::~ChangeFeed() { stop(); }

void ChangeFeed::start() {
    stopping_ = false;
    // Made before any stream can open, so that every change after a stream's first read is
    // in the slot.
    makeSlot();
    thread_ = std::thread([this] { run(); });
}

void ChangeFeed::stop() {
    stopping_ = true;
    if (!thread_.joinable()) return;
    thread_.join();
    // The walsender may take a moment to let go of the slot after its connection closed.
    for (int attempt = 0; attempt < 50; ++attempt) {
        try {
            auto lease = pool_.borrow();
            db::execute(lease.get(),
                        "SELECT pg_drop_replication_slot(slot_name) FROM pg_replication_slots WHERE slot_name = $1",
                        {slot_});
            db::execute(lease.get(), "DELETE FROM feed_slots WHERE slot = $1", {slot_});
            return;
        } catch (const db::StatementFailed&) {
            std::this_thread::sleep_for(20ms);
        } catch (const std::exception& failure) {
            log_.warning("events: the feed's slot {} is left behind: {}", slot_, engine::quote(failure.what()));
            return;
        }
    }
}

// Makes this server's slot; every stream open so far is cancelled, since the changes before
// the slot's start reach none of them. False when the database could not make it.
bool ChangeFeed::makeSlot() {
    try {
        auto lease = pool_.borrow();
        // Slots of servers long gone would keep the database's log from being recycled.
        auto dropped = db::execute(lease.get(), fmt::format(R"sql(
WITH gone AS (
    DELETE FROM feed_slots AS f WHERE f.seen_at < now() - interval '{}'
      AND NOT EXISTS (SELECT 1 FROM pg_replication_slots AS r WHERE r.slot_name = f.slot AND r.active)
    RETURNING f.slot)
SELECT count(pg_drop_replication_slot(r.slot_name)) FROM pg_replication_slots AS r JOIN gone ON gone.slot = r.slot_name)sql",
                                                            abandonedAfter));
        if (db::field(dropped, 0, 0) != "0")
            log_.info("events: dropped {} slots of servers gone for good", db::field(dropped, 0, 0));
        db::execute(lease.get(),
                    "INSERT INTO feed_slots (slot) VALUES ($1) ON CONFLICT (slot) DO UPDATE SET seen_at = now()",
                    {slot_});
        db::execute(lease.get(),
                    "SELECT pg_drop_replication_slot(slot_name) FROM pg_replication_slots WHERE slot_name = $1",
                    {slot_});
        auto made = db::execute(
            lease.get(), "SELECT (lsn - '0/0'::pg_lsn)::text FROM pg_create_logical_replication_slot($1, 'pgoutput')",
            {slot_});
        const std::int64_t start = std::stoll(db::field(made, 0, 0));
        hub_.cancelAll();
        if (queryCache_) queryCache_->restartAt(start);
        lastHandled_ = start;
        confirmed_ = passed_ = start;
        slotMade_ = true;
        log_.info("events: reading the change feed through slot {}", slot_);
        return true;
    } catch (const std::exception& failure) {
        log_.warning("events: cannot make the feed's slot: {}", engine::quote(failure.what()));
        return false;
    }
}

void ChangeFeed::run() {
    auto backoff = 50ms;
    while (!stopping_) {
        if (!slotMade_ && !makeSlot()) {
            std::this_thread::sleep_for(backoff);
            backoff = std::min(backoff * 2, std::chrono::milliseconds(2000));
            continue;
        }
        const std::string conninfo = pool_.connectionString();
        const char* keywords[] = {"dbname", "replication", nullptr};
        const char* values[] = {conninfo.c_str(), "database", nullptr};
        PGconn* connection = PQconnectdbParams(keywords, values, 1);
        if (PQstatus(connection) != CONNECTION_OK) {
            log_.warning("events: cannot reach the change feed: {}",
                         engine::quote(trimmed(PQerrorMessage(connection))));
            PQfinish(connection);
            std::this_thread::sleep_for(backoff);
            backoff = std::min(backoff * 2, std::chrono::milliseconds(2000));
            continue;
        }
        const std::string command = fmt::format(
            "START_REPLICATION SLOT {} LOGICAL {} (proto_version '1', publication_names '{}', messages 'true')", slot_,
            lsnText(confirmed_), tree::treeChangePublication);
        PGresult* started = PQexec(connection, command.c_str());
        if (PQresultStatus(started) != PGRES_COPY_BOTH) {
            const char* state = PQresultErrorField(started, PG_DIAG_SQLSTATE);
            std::string why = trimmed(PQresultErrorMessage(started));
            PQclear(started);
            PQfinish(connection);
            // 42704: the slot is not there (a standby promoted since keeps none); 55000: it was
            // invalidated for holding too much of the log.
            if (state && (std::string(state) == "42704" || std::string(state) == "55000")) {
                log_.warning("events: the feed's slot is gone ({}); every stream reopens", engine::quote(why));
                slotMade_ = false;
            } else {
                log_.warning("events: cannot start the change feed: {}", engine::quote(why));
                std::this_thread::sleep_for(backoff);
                backoff = std::min(backoff * 2, std::chrono::milliseconds(2000));
            }
            continue;
        }
        PQclear(started);
        backoff = 50ms;
        listening_ = true;
        log_.info("events: listening for changes");
        readFeed(connection);
        listening_ = false;
        PQfinish(connection);
        if (!stopping_) log_.warning("events: the change feed's connection dropped; reconnecting");
    }
}

void ChangeFeed::readFeed(PGconn* connection) {
    Pending pending;
    while (!stopping_ && PQstatus(connection) == CONNECTION_OK) {
        pollfd descriptor{PQsocket(connection), POLLIN, 0};
        if (poll(&descriptor, 1, 200) > 0 && PQconsumeInput(connection) == 0) return;
        while (true) {
            char* buffer = nullptr;
            const int size = PQgetCopyData(connection, &buffer, 1);
            if (size == 0) break;
            if (size < 0) {
                if (size == -2)
                    log_.warning("events: the change feed failed: {}",
                                 engine::quote(trimmed(PQerrorMessage(connection))));
                return;
            }
            bool replyWanted = false;
            try {
                if (buffer[0] == 'k' && size >= 18) {
                    // Everything up to the sender's position has been sent: no change before it is still to come.
                    if (!pending.inTransaction) passed_ = std::max(passed_, bigEndian64(buffer + 1));
                    replyWanted = buffer[17] != 0;
                } else if (buffer[0] == 'w' && size >= 25) {
                    handle(buffer + 25, static_cast<std::size_t>(size - 25), pending);
                }
            } catch (...) {
                PQfreemem(buffer);
                throw;
            }
            PQfreemem(buffer);
            if (replyWanted) lastConfirm_ = {};
            if (pending.ready.size() >= 256) handOver(pending.ready);
        }
        handOver(pending.ready);
        if (!pending.inTransaction && queryCache_) queryCache_->caughtUpTo(passed_);
        confirm(connection);
        noteAlive();
    }
}

// One message of pgoutput: a transaction's begin, a logical message in it, its commit.
void ChangeFeed::handle(const char* data, std::size_t size, Pending& pending) {
    if (size == 0) return;
    switch (data[0]) {
        case 'B':
            pending.changes.clear();
            pending.inTransaction = true;
            return;
        case 'M': {
            // flags (1), the message's position (8), prefix (text ending in NUL), length (4), content.
            if (size < 10) return;
            const char* prefix = data + 10;
            const std::size_t prefixLength = strnlen(prefix, size - 10);
            const std::size_t contentAt = 10 + prefixLength + 1 + 4;
            if (contentAt > size || std::string_view(prefix, prefixLength) != tree::treeChangePrefix) return;
            const auto length = static_cast<std::size_t>(bigEndian32(data + contentAt - 4));
            if (contentAt + length > size) return;
            if (auto change = tree::TreeStore::changeFromMessage(std::string_view(data + contentAt, length)))
                pending.changes.push_back(std::move(*change));
            else
                log_.error("events: a change in the feed cannot be read; it is skipped");
            return;
        }
        case 'C': {
            // flags (1), the commit's position (8), its end (8), its time (8).
            if (size < 25) return;
            const std::int64_t commitEnd = bigEndian64(data + 10);
            const double age = static_cast<double>(postgresNow() - bigEndian64(data + 18)) / 1e6;
            pending.inTransaction = false;
            pending.ready.push_back({std::move(pending.changes), commitEnd, age});
            pending.changes.clear();
            passed_ = std::max(passed_, commitEnd);
            return;
        }
        default:
            return;  // relations, types, origins: no table is published
    }
}

// The commits read since the last call, in commit order; once all of them can be read by
// other transactions, one visibility check for the lot.
void ChangeFeed::handOver(std::vector<Committed>& ready) {
    // Sent again after the feed reconnected: already handed over.
    std::erase_if(ready, [&](const Committed& committed) { return committed.commitEnd <= lastHandled_; });
    if (ready.empty()) return;
    const bool anyChange =
        std::any_of(ready.begin(), ready.end(), [](const Committed& committed) { return !committed.changes.empty(); });
    if (anyChange) {
        try {
            auto lease = pool_.borrow();
            waitUntilReadable(lease.get(), ready);
            for (auto& committed : ready) {
                for (auto& change : committed.changes) {
                    change.sequence = committed.commitEnd;
                    change.ageSeconds = committed.ageSeconds;
                    if (queryCache_) queryCache_->changed(change);
                    hub_.deliver(lease.get(), change);
                    if (lagSeen_) lagSeen_(committed.ageSeconds);
                }
                lastHandled_ = committed.commitEnd;
            }
        } catch (const std::exception& failure) {
            // Some streams may have been told and others not: all of them read afresh.
            log_.warning("events: a change could not be handed over ({}); every stream reopens",
                         engine::quote(failure.what()));
            hub_.cancelAll();
            if (queryCache_) queryCache_->restartAt(ready.back().commitEnd);
        }
    }
    lastHandled_ = ready.back().commitEnd;
    ready.clear();
}

// The log holds a commit a moment before other transactions see it (while it waits for the
// synchronous standby, for one): the streams' reads wait for it.
void ChangeFeed::waitUntilReadable(PGconn* connection, const std::vector<Committed>& ready) {
    std::string transactions = "{";
    for (const auto& committed : ready)
        for (const auto& change : committed.changes) {
            // A transaction id is digits only (the writer's pg_current_xact_id()).
            if (change.transaction.empty() ||
                !std::all_of(change.transaction.begin(), change.transaction.end(), ::isdigit))
                continue;
            if (transactions.size() > 1) transactions += ',';
            transactions += change.transaction;
        }
    transactions += '}';
    for (int attempt = 0;; ++attempt) {
        auto visible = db::execute(connection,
                                   "SELECT coalesce(bool_and(pg_visible_in_snapshot(x::xid8, s)), true) "
                                   "FROM unnest($1::text[]) AS x, pg_current_snapshot() AS s",
                                   {transactions});
        if (db::field(visible, 0, 0) == "t") return;
        if (attempt >= 20000) throw std::runtime_error("a committed write stays unseen");
        std::this_thread::sleep_for(attempt < 20 ? 50us : 1ms);
    }
}

// Tells the slot how far this server has read, at most once a second (and when asked), so
// the database may recycle its log up to there.
void ChangeFeed::confirm(PGconn* connection) {
    const auto now = std::chrono::steady_clock::now();
    if (now - lastConfirm_ < 1s) return;
    lastConfirm_ = now;
    const std::int64_t position = std::max(passed_, lastHandled_.load());
    std::string status = "r";
    for (int i = 0; i < 3; ++i) putBigEndian64(status, position);
    putBigEndian64(status, postgresNow());
    status += '\0';
    if (PQputCopyData(connection, status.data(), static_cast<int>(status.size())) == 1 && PQflush(connection) == 0)
        confirmed_ = position;
}

void ChangeFeed::noteAlive() {
    const auto now = std::chrono::steady_clock::now();
    if (now - lastAlive_ < 30s) return;
    lastAlive_ = now;
    try {
        auto lease = pool_.borrow();
        db::execute(lease.get(), "UPDATE feed_slots SET seen_at = now() WHERE slot = $1", {slot_});
    } catch (const std::exception& failure) {
        log_.warning("events: cannot note the feed's slot as alive: {}", engine::quote(failure.what()));
    }
}

}  // namespace server::events
