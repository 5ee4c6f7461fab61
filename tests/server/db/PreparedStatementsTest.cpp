// Statements with parameters are prepared once per pooled connection and run by name after
// that; a connection that replaces a broken one prepares them again.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "server/db/ConnectionPool.h"
#include "server/db/DatabaseUnavailable.h"
#include "server/db/PgResult.h"
#include "support/server/PostgresCluster.h"

namespace {

using server::db::ConnectionPool;
using server::db::execute;
using server::db::field;

// Each test makes a pool of one connection on a fresh database, borrows it and runs parameterised
// statements through execute(), reading single cells of the answers with field(). The same
// statement text is sent again after other values, a rollback, a failure or the death of its
// backend, and must still answer correctly. How often it was prepared is read from PostgreSQL's
// own pg_prepared_statements view, which lists the statements of the asking session.
const std::string sumSql = "SELECT $1::int + $2::int";

// How many times the connection holds `sql` prepared.
int preparedCopies(PGconn* connection, const std::string& sql) {
    // The view covers the current session alone, so the count must run on the connection in
    // question. This query has a parameter too, but its text differs from `sql`, so it does not
    // count itself.
    return std::stoi(
        field(execute(connection, "SELECT count(*) FROM pg_prepared_statements WHERE statement = $1", {sql}), 0, 0));
}

TEST(PreparedStatements, AStatementIsPreparedOnceAndAnswersEachTimeWithItsOwnValues) {
    ConnectionPool pool(testsupport::PostgresCluster::shared().freshDatabase(), 1);
    auto lease = pool.borrow();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(field(execute(lease.get(), sumSql, {std::to_string(i), "10"}), 0, 0), std::to_string(i + 10));
    // std::nullopt travels as SQL NULL, and the next line sends the same text with a value, so one
    // prepared statement must serve both.
    EXPECT_EQ(field(execute(lease.get(), "SELECT $1::text IS NULL", {std::nullopt}), 0, 0), "t");
    EXPECT_EQ(field(execute(lease.get(), "SELECT $1::text IS NULL", {"a"}), 0, 0), "f");
    for (const std::string& sql : {sumSql, std::string("SELECT $1::text IS NULL")})
        EXPECT_EQ(preparedCopies(lease.get(), sql), 1) << sql;
}

TEST(PreparedStatements, APreparedStatementOutlivesTheTransactionThatPreparedIt) {
    ConnectionPool pool(testsupport::PostgresCluster::shared().freshDatabase(), 1);
    auto lease = pool.borrow();
    execute(lease.get(), "BEGIN");
    EXPECT_EQ(field(execute(lease.get(), sumSql, {"1", "2"}), 0, 0), "3");
    execute(lease.get(), "ROLLBACK");
    // Prepared statements belong to the session, not the transaction, so the ROLLBACK leaves this
    // one in place.
    EXPECT_EQ(field(execute(lease.get(), sumSql, {"2", "2"}), 0, 0), "4");
}

TEST(PreparedStatements, AStatementThatFailsReportsItsOwnFaultEachTime) {
    ConnectionPool pool(testsupport::PostgresCluster::shared().freshDatabase(), 1);
    auto lease = pool.borrow();
    // One that PostgreSQL cannot prepare, and one it prepares but cannot run with this value.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_THROW(execute(lease.get(), "SELEC $1::int", {"1"}), std::runtime_error) << attempt;
        try {
            execute(lease.get(), sumSql, {"x", "1"});
            ADD_FAILURE() << "a text was added as a number";
        } catch (const std::runtime_error& failure) {
            // The second attempt must still blame the value; a complaint about the statement's
            // name would fail here.
            EXPECT_NE(std::string(failure.what()).find("invalid input syntax"), std::string::npos) << failure.what();
        }
    }
    EXPECT_EQ(field(execute(lease.get(), sumSql, {"5", "1"}), 0, 0), "6");
}

TEST(PreparedStatements, AConnectionThatReplacesABrokenOnePreparesAgain) {
    const std::string database = testsupport::PostgresCluster::shared().freshDatabase();
    ConnectionPool pool(database, 1);
    {
        auto lease = pool.borrow();
        EXPECT_EQ(field(execute(lease.get(), sumSql, {"1", "1"}), 0, 0), "2");
        PGconn* other = pool.connectAlone();
        // The kill needs a second session, opened outside the pool because its single connection
        // is on lease.
        execute(other, "SELECT pg_terminate_backend($1)", {std::to_string(PQbackendPID(lease.get()))});
        PQfinish(other);
        EXPECT_THROW(execute(lease.get(), sumSql, {"1", "1"}), server::db::DatabaseUnavailable);
    }
    auto lease = pool.borrow();
    EXPECT_EQ(field(execute(lease.get(), sumSql, {"2", "3"}), 0, 0), "5");
    // A new session starts with no prepared statements, so a count of 1 shows it was prepared
    // here.
    EXPECT_EQ(preparedCopies(lease.get(), sumSql), 1);
}

}  // namespace
