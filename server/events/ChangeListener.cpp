#include "server/events/ChangeListener.h"

#include <poll.h>

#include <chrono>

#include "server/db/DatabaseUnavailable.h"
#include "server/db/PgResult.h"
#include "server/tree/TreeStore.h"

namespace server::events {

ChangeListener::ChangeListener(db::ConnectionPool& pool, StreamHub& hub, engine::Log& log,
                               std::function<void(double)> lagSeen, tree::TreeQueryCache* queryCache)
    : pool_(pool), hub_(hub), log_(log), lagSeen_(std::move(lagSeen)), queryCache_(queryCache) {}

ChangeListener::~ChangeListener() { stop(); }

void ChangeListener::start() {
    stopping_ = false;
    // The starting point is fixed before any stream can open, so that a change committed
    // while the LISTEN connection is still being made is not taken for an old one.
    try {
        auto lease = pool_.borrow();
        startAt(tree::TreeStore::lastSequence(lease.get()));
    } catch (const std::exception& failure) {
        log_.warning("events: the change log's end is not known yet: {}", engine::quote(failure.what()));
    }
    thread_ = std::thread([this] { run(); });
}

void ChangeListener::stop() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
}

// Takes every change up to `sequence` as handled without seeing them, so no answer read
// before them may be kept.
void ChangeListener::startAt(std::int64_t sequence) {
    if (queryCache_) queryCache_->restartAt(sequence);
    lastHandled_ = sequence;
}

// Hands every logged change after the last handled one to the streams; false when the
// database could not be read.
bool ChangeListener::catchUp() {
    try {
        auto lease = pool_.borrow();
        if (lastHandled_ < 0) startAt(tree::TreeStore::lastSequence(lease.get()));
        while (true) {
            auto changes = tree::TreeStore::changesAfter(lease.get(), lastHandled_, 500);
            if (changes.empty()) return true;
            if (changes.front().sequence != lastHandled_ + 1) {
                log_.warning("events: changes {}..{} are no longer in the log; every stream is reopened",
                             lastHandled_.load() + 1, changes.front().sequence - 1);
                hub_.cancelAll();
                startAt(changes.front().sequence - 1);
            }
            for (const auto& change : changes) {
                if (queryCache_) queryCache_->changed(change);
                hub_.deliver(lease.get(), change);
                lastHandled_ = change.sequence;
                if (lagSeen_) lagSeen_(change.ageSeconds);
            }
        }
    } catch (const db::DatabaseUnavailable& unavailable) {
        log_.warning("events: cannot read the change log: {}", engine::quote(unavailable.what()));
        return false;
    } catch (const std::exception& failure) {
        log_.error("events: reading the change log failed: {}", engine::quote(failure.what()));
        return false;
    }
}

void ChangeListener::run() {
    using namespace std::chrono_literals;
    auto backoff = 50ms;
    while (!stopping_) {
        PGconn* connection = nullptr;
        try {
            connection = pool_.connectAlone();
            db::execute(connection, std::string("LISTEN ") + tree::treeChangesChannel);
        } catch (const std::exception& failure) {
            if (connection) PQfinish(connection);
            log_.warning("events: cannot LISTEN: {}", engine::quote(failure.what()));
            std::this_thread::sleep_for(backoff);
            backoff = std::min(backoff * 2, std::chrono::milliseconds(2000));
            continue;
        }
        backoff = 50ms;
        listening_ = true;
        log_.info("events: listening for changes");
        // What was committed while no connection listened is read now, after LISTEN: a change
        // committed in between is both in the log and notified, and is handled once by sequence.
        bool readable = catchUp();
        while (!stopping_ && PQstatus(connection) == CONNECTION_OK) {
            pollfd descriptor{PQsocket(connection), POLLIN, 0};
            int ready = poll(&descriptor, 1, 200);
            if (ready < 0) continue;
            if (ready > 0 && PQconsumeInput(connection) == 0) break;
            bool notified = false;
            while (PGnotify* notification = PQnotifies(connection)) {
                notified = true;
                PQfreemem(notification);
            }
            // A read that failed (the database restarting) is tried again on the next turn.
            if (notified || !readable) readable = catchUp();
        }
        listening_ = false;
        PQfinish(connection);
        if (!stopping_) log_.warning("events: the LISTEN connection dropped; reconnecting");
    }
}

}  // namespace server::events
