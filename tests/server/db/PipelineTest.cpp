// Statements sent on one pipeline are one transaction: committed together by finish(), and
// rolled back together (their locks free at once) when one fails or the pipeline is dropped.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "server/db/ConnectionPool.h"
#include "server/db/Pipeline.h"
#include "server/db/StatementFailed.h"
#include "support/server/PostgresCluster.h"

namespace {

using server::db::ConnectionPool;
using server::db::execute;
using server::db::field;
using server::db::Pipeline;

struct Fixture {
    ConnectionPool pool{testsupport::PostgresCluster::shared().freshDatabase(), 2};
    ConnectionPool::Lease lease = pool.borrow();
    PGconn* other = pool.connectAlone();

    Fixture() { execute(lease.get(), "CREATE TABLE t (id int PRIMARY KEY)"); }
    ~Fixture() { PQfinish(other); }
    std::string rows() { return field(execute(other, "SELECT count(*) FROM t"), 0, 0); }
    bool lockIsFree() {
        return field(execute(other, "SELECT pg_try_advisory_lock(7) AND pg_advisory_unlock(7)"), 0, 0) == "t";
    }
};

TEST(Pipeline, WhatItSendsCommitsTogetherAndEachAnswerCanBeReadBeforeOrAfter) {
    Fixture f;
    {
        Pipeline pipeline(f.lease.get());
        pipeline.send("SELECT pg_advisory_xact_lock(7)");
        pipeline.send("INSERT INTO t VALUES (1)");
        EXPECT_EQ(field(pipeline.execute("SELECT count(*) FROM t"), 0, 0), "1");
        EXPECT_EQ(f.rows(), "0") << "seen before the commit";
        EXPECT_FALSE(f.lockIsFree());
        const auto later = pipeline.send("INSERT INTO t VALUES ($1) RETURNING id", {"2"});
        pipeline.finish();
        EXPECT_EQ(field(pipeline.result(later), 0, 0), "2");
    }
    EXPECT_EQ(f.rows(), "2");
    EXPECT_TRUE(f.lockIsFree());
    EXPECT_EQ(field(execute(f.lease.get(), "SELECT $1::int * 2", {"21"}), 0, 0), "42");
}

TEST(Pipeline, AFailureOrADroppedPipelineRollsBackAndFreesItsLocks) {
    const struct {
        const char* name;
        std::function<void(Pipeline&)> end;
    } cases[] = {
        {"dropped after an answer was read", [](Pipeline& pipeline) { pipeline.execute("SELECT count(*) FROM t"); }},
        {"a statement that fails to run",
         [](Pipeline& pipeline) {
             pipeline.send("INSERT INTO t VALUES (1)");
             pipeline.send("SELECT 1 + $1::int", {"seven"});
             EXPECT_THROW(pipeline.finish(), server::db::StatementFailed);
         }},
        {"a statement that cannot be prepared, another after it",
         [](Pipeline& pipeline) {
             pipeline.send("SELEC 1");
             pipeline.send("SELECT 2 + $1::int", {"1"});
             EXPECT_THROW(pipeline.finish(), server::db::StatementFailed);
         }},
    };
    for (const auto& each : cases) {
        Fixture f;
        {
            Pipeline pipeline(f.lease.get());
            pipeline.send("SELECT pg_advisory_xact_lock(7)");
            pipeline.send("INSERT INTO t VALUES (0)");
            each.end(pipeline);
        }
        EXPECT_EQ(f.rows(), "0") << each.name;
        EXPECT_TRUE(f.lockIsFree()) << each.name;
        // The connection answers again, and a statement skipped before it was prepared runs.
        EXPECT_EQ(field(execute(f.lease.get(), "SELECT 2 + $1::int", {"1"}), 0, 0), "3") << each.name;
        EXPECT_EQ(PQtransactionStatus(f.lease.get()), PQTRANS_IDLE) << each.name;
    }
}

TEST(Pipeline, InsideABeginBlockItCommitsNothingAndTheBlockGoesOn) {
    Fixture f;
    execute(f.lease.get(), "BEGIN");
    {
        Pipeline pipeline(f.lease.get());
        pipeline.send("SELECT pg_advisory_xact_lock(7)");
        pipeline.send("INSERT INTO t VALUES (1)");
        pipeline.finish();
    }
    EXPECT_FALSE(f.lockIsFree());
    EXPECT_EQ(field(execute(f.lease.get(), "SELECT count(*) FROM t"), 0, 0), "1");
    execute(f.lease.get(), "ROLLBACK");
    EXPECT_EQ(f.rows(), "0");
    EXPECT_TRUE(f.lockIsFree());
}

}  // namespace
