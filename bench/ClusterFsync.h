#pragma once
// fsync of the benchmarks' PostgreSQL cluster, set for one benchmark: its argument 1 runs it
// with fsync on (as deployed), 0 off (as the tests run). A reload is enough for the setting;
// it is off again when the benchmark ends, as the others expect.

#include <libpq-fe.h>

#include <chrono>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "support/server/PostgresCluster.h"

namespace bench {

inline bool setClusterFsync(bool on) {
    PGconn* connection = PQconnectdb(testsupport::PostgresCluster::shared().connectionString().c_str());
    bool set = PQstatus(connection) == CONNECTION_OK;
    for (const std::string& sql :
         {std::string("ALTER SYSTEM SET fsync = ") + (on ? "on" : "off"), std::string("SELECT pg_reload_conf()")}) {
        if (!set) break;
        PGresult* result = PQexec(connection, sql.c_str());
        set = PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK;
        PQclear(result);
    }
    PQfinish(connection);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return set;
}

struct FsyncFor {
    explicit FsyncFor(const benchmark::State& state) : set(setClusterFsync(state.range(0) != 0)) {}
    ~FsyncFor() { setClusterFsync(false); }
    FsyncFor(const FsyncFor&) = delete;
    FsyncFor& operator=(const FsyncFor&) = delete;
    bool set;
};

}  // namespace bench
