/*
 * Checks that the test cluster keeps committed data through crash() and start(), by writing a row
 * before and reading it back after.
 */
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include "support/server/PostgresCluster.h"

namespace {

// Opens a connection per call, so the read after the restart does not depend on one the crash
// broke.
std::string firstValue(const std::string& connection, const char* sql) {
    PGconn* db = PQconnectdb(connection.c_str());
    PGresult* result = PQexec(db, sql);
    std::string value = PQresultStatus(result) == PGRES_TUPLES_OK ? PQgetvalue(result, 0, 0) : "";
    PQclear(result);
    PQfinish(db);
    return value;
}

// A committed row survives a crash of the postmaster and its restart.
TEST(PostgresCluster, CommittedRowsSurviveACrashAndARestart) {
    testsupport::PostgresCluster& cluster = testsupport::PostgresCluster::shared();
    const std::string database = cluster.freshDatabase();
    firstValue(database, "CREATE TABLE t (v int); INSERT INTO t VALUES (7); SELECT 1");
    cluster.crash();
    EXPECT_FALSE(cluster.running());
    cluster.start();
    EXPECT_EQ(firstValue(database, "SELECT v FROM t"), "7");
}

}  // namespace
