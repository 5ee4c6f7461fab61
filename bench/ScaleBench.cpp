// Write capacity against PostgreSQL's own floors, in the same process and cluster, each with
// fsync off (as the tests run) and on (as deployed): the argument is 1 for fsync on.
//
//   ServerOwnNodeWrites            200 clients over two servers, each writing its own player's
//                                  node one write after the other: writes a second
//   PgbenchSimpleUpdate            its floor: pgbench's simple-update transactions (-N) at the
//                                  same client count on the same cluster
//   PostgresOptimisticCompareAndSet  the floor of ServerCompareAndSetHotNode: 50 clients each
//                                  reading one row's version and updating it only at that
//                                  version, tried again when another got there first
//   PostgresTopFiveIndexed         the floor of ServerTopFiveOverHttp in PostgreSQL: the five
//                                  best of 100 000 indexed scores, one prepared statement
//   ServerWritesBesideALargeWrite  20 clients writing their own nodes at 400 a second in all
//                                  while another client writes 5 MB values at a place of its
//                                  own: the small writes' p50 and p99

#include <libpq-fe.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include <fstream>

#include "ClusterFsync.h"
#include "HttpConnection.h"
#include "ServerBenchKit.h"
#include "support/TempFolder.h"
#include "support/server/PostgresCluster.h"
#include "support/server/ServerProcess.h"

namespace {

using bench::FsyncFor;
using bench::HttpConnection;
using bench::percentile;
using bench::portOf;
using Clock = std::chrono::steady_clock;

// A request thread per core, and connections enough that 100 clients' writes never wait for
// one: the server answers writes on half its pool's count of writer threads, so 200.
std::unique_ptr<testsupport::ServerProcess> startServer(const std::string& database) {
    // Static, so the folder and the settings file outlive each call; every start rewrites the file
    // with the same contents.
    static testsupport::TempFolder folder("scale-bench");
    const std::string settings = (folder / "settings.json").string();
    std::ofstream(settings) << R"({"poolSize": 200})";
    auto server = std::make_unique<testsupport::ServerProcess>(
        LUMAPIP_SERVER_EXECUTABLE, database,
        std::vector<std::string>{"--threads", std::to_string(std::thread::hardware_concurrency()), "--settings",
                                 settings});
    // Null means the server did not start, so callers test the pointer before they ask for its
    // port.
    if (!server->start()) return nullptr;
    return server;
}

// Accepts both statements that return rows and those that do not. A connection that never opened
// also ends up false here, because libpq reports a null result as a fatal error, so callers can
// leave PQconnectdb unchecked.
bool run(PGconn* connection, const std::string& sql) {
    PGresult* result = PQexec(connection, sql.c_str());
    const bool ran = PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK;
    PQclear(result);
    return ran;
}

// Length of one measured pass. The benchmarks that use it are registered with Iterations(1),
// otherwise the library could repeat the whole window.
constexpr auto runFor = std::chrono::seconds(5);

// Both servers work on one database; odd-numbered clients go to the second and even-numbered ones
// to the first. The first refused write sets a shared flag that stops every client and discards
// the run.
void ServerOwnNodeWrites(benchmark::State& state) {
    constexpr int clients = 200;
    FsyncFor fsync(state);
    if (!fsync.set) return state.SkipWithError("fsync could not be set");
    const std::string database = testsupport::PostgresCluster::shared().freshDatabase();
    auto first = startServer(database);
    auto second = startServer(database);
    if (!first || !second) return state.SkipWithError("lumapip-server did not start");
    for (auto _ : state) {
        std::atomic<long> writes{0};
        std::atomic<bool> failed{false};
        // Fixed before the threads exist, so starting them and connecting count against the
        // window. A request begun just before the end is still finished and counted.
        const auto end = Clock::now() + runFor;
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c)
            threads.emplace_back([&, c] {
                HttpConnection http(portOf(c % 2 ? *second : *first));
                const std::string node = "/Player/p" + std::to_string(c) + "/Coins.json";
                // The value written is the client's own counter, 0, 1, 2 and so on, so each write
                // changes the node.
                for (long k = 0; Clock::now() < end && !failed; ++k) {
                    if (http.request("PUT", node, std::to_string(k)).status != 200) failed = true;
                    ++writes;
                }
            });
        for (auto& thread : threads) thread.join();
        if (failed) return state.SkipWithError("a write was refused");
        // The nominal five seconds, not a measured time; the rate below divides by the same
        // figure.
        state.SetIterationTime(std::chrono::duration<double>(runFor).count());
        state.counters["writes_per_s"] = static_cast<double>(writes) / std::chrono::duration<double>(runFor).count();
    }
}
BENCHMARK(ServerOwnNodeWrites)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// Runs pgbench as a child process and takes the rate from its printed summary. The tables are
// filled before the loop, at scale 10, which is a million account rows.
void PgbenchSimpleUpdate(benchmark::State& state) {
    FsyncFor fsync(state);
    if (!fsync.set) return state.SkipWithError("fsync could not be set");
    const std::string database = testsupport::PostgresCluster::shared().freshDatabase();
    const std::string pgbench = "/usr/lib/postgresql/15/bin/pgbench";
    // The single quotes keep the connection string one shell argument even if it holds spaces. A
    // missing pgbench also gives a non-zero status here and skips the benchmark.
    if (std::system((pgbench + " -q -i -s 10 '" + database + "' >/dev/null 2>&1").c_str()) != 0)
        return state.SkipWithError("pgbench could not make its tables");
    for (auto _ : state) {
        // -n leaves out the vacuum before the run, and -N leaves out the updates of the small
        // teller and branch tables, whose few rows would make 200 clients wait for each other.
        const std::string command =
            pgbench + " -n -N -c 200 -j 15 -T " + std::to_string(runFor.count()) + " '" + database + "' 2>/dev/null";
        FILE* output = popen(command.c_str(), "r");
        if (!output) return state.SkipWithError("pgbench did not run");
        double tps = 0;
        char line[512];
        // Only a line that begins with "tps = " counts. Its number starts after those six
        // characters, and strtod stops at the first character that is not part of it. Without such
        // a line tps stays 0, which is the failure test below.
        while (fgets(line, sizeof line, output))
            if (std::string(line).rfind("tps = ", 0) == 0) tps = std::strtod(line + 6, nullptr);
        pclose(output);
        if (tps <= 0) return state.SkipWithError("pgbench gave no rate");
        state.SetIterationTime(std::chrono::duration<double>(runFor).count());
        state.counters["transactions_per_s"] = tps;
    }
}
BENCHMARK(PgbenchSimpleUpdate)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// Each client reads the row, then updates it only if the version is still the one it read. Say two
// clients read version 7: the first sets 8, the second waits for the row lock, finds that version
// = 7 no longer holds, changes no row and counts a retry.
void PostgresOptimisticCompareAndSet(benchmark::State& state) {
    constexpr int clients = 50;
    constexpr auto duration = std::chrono::seconds(3);
    FsyncFor fsync(state);
    if (!fsync.set) return state.SkipWithError("fsync could not be set");
    const std::string database = testsupport::PostgresCluster::shared().freshDatabase();
    PGconn* setup = PQconnectdb(database.c_str());
    const bool made = run(setup, "CREATE TABLE counter (id int PRIMARY KEY, value bigint, version bigint)") &&
                      run(setup, "INSERT INTO counter VALUES (1, 0, 0)");
    PQfinish(setup);
    if (!made) return state.SkipWithError("the counter table was not made");
    for (auto _ : state) {
        std::atomic<long> commits{0}, retries{0};
        const auto end = Clock::now() + duration;
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c)
            threads.emplace_back([&] {
                // One connection per thread, since a libpq connection must not be used by two
                // threads at once. Opening it and preparing the statements fall inside the
                // measured window.
                PGconn* connection = PQconnectdb(database.c_str());
                PQclear(PQprepare(connection, "read", "SELECT value, version FROM counter WHERE id = 1", 0, nullptr));
                PQclear(PQprepare(connection, "set",
                                  "UPDATE counter SET value = $1, version = version + 1 WHERE id = 1 AND version = $2",
                                  2, nullptr));
                PGresult* current = PQexecPrepared(connection, "read", 0, nullptr, nullptr, nullptr, 0);
                // A failed read has no rows, so it ends this client's loop instead of reaching
                // PQgetvalue.
                while (Clock::now() < end && PQntuples(current) == 1) {
                    const std::string value = std::to_string(std::atol(PQgetvalue(current, 0, 0)) + 1);
                    const std::string version = PQgetvalue(current, 0, 1);
                    const char* values[] = {value.c_str(), version.c_str()};
                    PGresult* set = PQexecPrepared(connection, "set", 2, values, nullptr, nullptr, 0);
                    // PQcmdTuples gives the number of changed rows as text: "1" when the version
                    // matched, "0" when another client was first. A failed statement gives an
                    // empty string and counts as a retry too.
                    if (std::string(PQcmdTuples(set)) == "1")
                        ++commits;
                    else
                        ++retries;
                    PQclear(set);
                    PQclear(current);
                    // Read again after success and failure alike, so the next attempt starts from
                    // the latest version.
                    current = PQexecPrepared(connection, "read", 0, nullptr, nullptr, nullptr, 0);
                }
                // The last read is still held when the loop ends.
                PQclear(current);
                PQfinish(connection);
            });
        for (auto& thread : threads) thread.join();
        const double secondsRun = std::chrono::duration<double>(duration).count();
        state.SetIterationTime(secondsRun);
        state.counters["commits_per_s"] = static_cast<double>(commits) / secondsRun;
        // At least 1 as divisor, so a run without commits does not divide by zero.
        state.counters["retries_per_commit"] =
            static_cast<double>(retries) / static_cast<double>(std::max(1L, commits.load()));
    }
}
BENCHMARK(PostgresOptimisticCompareAndSet)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// Takes no fsync argument, as the timed statement only reads.
void PostgresTopFiveIndexed(benchmark::State& state) {
    const std::string database = testsupport::PostgresCluster::shared().freshDatabase();
    PGconn* connection = PQconnectdb(database.c_str());
    // The scores of the server's board (ServerBench.cpp), so that the same five come out.
    const bool made =
        run(connection, "CREATE TABLE board (uid text PRIMARY KEY, score int NOT NULL)") &&
        run(connection,
            "INSERT INTO board SELECT 'uid' || i, (i::bigint * 7919) % 50000 FROM generate_series(0, 99999) i") &&
        run(connection, "CREATE INDEX board_by_score ON board (score, uid)") && run(connection, "ANALYZE board");
    // Each score occurs twice, for i and i + 50000, so the best five are both 49999s, both 49998s
    // and one 49997. Ordering by uid as well settles which one, and the index on (score, uid) read
    // backwards yields this order without a sort.
    PQclear(
        PQprepare(connection, "top", "SELECT uid, score FROM board ORDER BY score DESC, uid DESC LIMIT 5", 0, nullptr));
    // No return here: after an error set before the loop, the library does not enter it, and the
    // connection below is still closed.
    if (!made) state.SkipWithError("the board was not made");
    for (auto _ : state) {
        PGresult* top = PQexecPrepared(connection, "top", 0, nullptr, nullptr, nullptr, 0);
        if (PQntuples(top) != 5) state.SkipWithError("the top five were not answered");
        PQclear(top);
    }
    PQfinish(connection);
}
// Real time, because the query runs in the PostgreSQL process and this thread's CPU time would
// miss it.
BENCHMARK(PostgresTopFiveIndexed)->Unit(benchmark::kMicrosecond)->UseRealTime();

void ServerWritesBesideALargeWrite(benchmark::State& state) {
    constexpr int clients = 20;
    constexpr int writesPerSecond = 400;
    FsyncFor fsync(state);
    if (!fsync.set) return state.SkipWithError("fsync could not be set");
    auto server = startServer(testsupport::PostgresCluster::shared().freshDatabase());
    if (!server) return state.SkipWithError("lumapip-server did not start");
    // 5 MB: 50 000 children of about a hundred bytes.
    std::string large = "{";
    // From k10000 on, a child is 102 bytes: the comma, the quoted key, the colon and 90 letters in
    // quotes. Only the first child goes without a comma.
    for (int i = 0; i < 50000; ++i)
        large += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":\"" + std::string(90, 'a' + i % 26) + "\"";
    large += "}";
    for (auto _ : state) {
        std::atomic<bool> stop{false};
        std::atomic<int> largeWrites{0};
        // Sends one large write after another until told to stop. Only answers of 204 are counted;
        // any other status neither counts nor fails the run.
        std::thread writingLarge([&] {
            HttpConnection http(portOf(*server));
            while (!stop)
                if (http.request("PUT", "/Uploads/big.json?print=silent", large).status == 204) ++largeWrites;
        });
        // Gives the large writer a head start, so that the small writes do not begin on an idle
        // server.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        // One list per client, all made beforehand, so the threads can append without a lock.
        std::vector<std::vector<double>> latencies(clients);
        std::atomic<bool> failed{false};
        const auto start = Clock::now();
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c)
            threads.emplace_back([&, c] {
                HttpConnection http(portOf(*server));
                const std::string node = "/Player/p" + std::to_string(c) + "/Coins.json";
                // 1000000 * 20 / 400 is 50000 microseconds, one write per client every 50 ms.
                // Multiplying first matters: 20 / 400 in integers would be 0.
                const auto every = std::chrono::microseconds(1000000 * clients / writesPerSecond);
                for (int k = 0; start + k * every < start + runFor; ++k) {
                    // Due times are counted from the common start, so they do not drift: 100
                    // writes per client in five seconds. When a write overruns its slot the next
                    // one goes out at once, and its latency, taken from the due time, includes the
                    // wait.
                    const auto due = start + k * every;
                    std::this_thread::sleep_until(due);
                    if (http.request("PUT", node, std::to_string(k)).status != 200) failed = true;
                    latencies[static_cast<std::size_t>(c)].push_back(
                        std::chrono::duration<double, std::milli>(Clock::now() - due).count());
                }
            });
        for (auto& thread : threads) thread.join();
        // Stopped only after the small writes are done, so that the large ones run beside them
        // throughout. The join has to come before the return below, since destroying a thread that
        // is still joinable ends the process.
        stop = true;
        writingLarge.join();
        if (failed) return state.SkipWithError("a small write was refused");
        std::vector<double> all;
        // Merged first, so the percentiles are over all clients' writes together, not an average
        // of each client's own.
        for (const auto& each : latencies) all.insert(all.end(), each.begin(), each.end());
        state.SetIterationTime(std::chrono::duration<double>(runFor).count());
        state.counters["write_p50_ms"] = percentile(all, 0.50);
        state.counters["write_p99_ms"] = percentile(all, 0.99);
        state.counters["large_writes"] = largeWrites.load();
    }
}
BENCHMARK(ServerWritesBesideALargeWrite)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
