// The log's end shared by the requests that ask together: each caller gets an end at or past
// every commit made before it asked, however the callers, their own readings and the shared
// ones fall together, and no end at all when the database cannot be asked.

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "server/db/ConnectionPool.h"
#include "server/db/PgResult.h"
#include "server/tree/SharedLogEnd.h"
#include "server/tree/TreeStore.h"
#include "support/server/PostgresCluster.h"

namespace {

using server::db::ConnectionPool;
using server::db::execute;
using server::tree::SharedLogEnd;
using server::tree::TreeStore;

std::optional<std::int64_t> endFrom(SharedLogEnd& logEnd) {
    std::promise<std::optional<std::int64_t>> told;
    logEnd.read([&](std::optional<std::int64_t> end) { told.set_value(end); });
    return told.get_future().get();
}

TEST(SharedLogEnd, EachCallerGetsAnEndPastEveryCommitMadeBeforeItAsked) {
    constexpr int callers = 8;
    constexpr int turns = 150;
    ConnectionPool pool(testsupport::PostgresCluster::shared().freshDatabase(), callers);
    execute(pool.borrow().get(), "CREATE TABLE IF NOT EXISTS written (n int)");
    SharedLogEnd logEnd(pool);
    std::atomic<int> behind{0};
    std::vector<std::thread> threads;
    for (int caller = 0; caller < callers; ++caller)
        threads.emplace_back([&, caller] {
            auto lease = pool.borrow();
            for (int turn = 0; turn < turns; ++turn) {
                // Other callers' readings are on their way while this one commits and asks.
                execute(lease.get(), "INSERT INTO written VALUES (1)");
                const std::int64_t committed = TreeStore::logEnd(lease.get());
                // As the server asks: itself when nothing is under way (some callers), else shared.
                const auto end = caller % 2 == 0 && logEnd.idle() ? logEnd.readHere(lease.get()) : endFrom(logEnd);
                if (!end || *end < committed) ++behind;
            }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(behind, 0);
    EXPECT_LE(logEnd.readings(), static_cast<std::uint64_t>(callers * turns));
}

TEST(SharedLogEnd, NoEndIsGivenWhenTheDatabaseCannotBeAsked) {
    ConnectionPool pool(testsupport::PostgresCluster::shared().connectionString("no_such_database"), 1);
    SharedLogEnd logEnd(pool);
    EXPECT_EQ(endFrom(logEnd), std::nullopt);
    EXPECT_EQ(endFrom(logEnd), std::nullopt);
}

}  // namespace
