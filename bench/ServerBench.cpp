// The shared server under the loads the game puts on it. Each benchmark starts what it needs:
// the PostgreSQL cluster of the process (a temporary folder, a Unix socket), lumapip-server
// processes on 127.0.0.1 over a fresh database, stopped by their pids when it ends.
//
//   ServerTopFiveOverHttp          the leaderboard's query (ordered by "Score", last five) over
//                                  100 000 children, one keep-alive connection; its floor is
//                                  RedisTopFive (TreeBench.cpp) on the same scores
//   ServerTopFiveOverHttpNothingKept  the same with the server keeping no answers in memory
//                                  (queryCacheEntries 0): each query goes to PostgreSQL
//   ServerWriteToEventOnSecondServer  writes at 1 000 and 5 000 a second on one server, each to
//                                  one of 1 000 streams held by a second server: the write answered
//                                  and the event arriving, p50 and p99, from the moment the
//                                  write was due (a late sender counts against the server)
//   ServerOpenStreams              10 000 event streams opened on one server: how many it holds
//                                  and its resident memory
//   ServerCompareAndSetHotNode     50 clients incrementing one counter by compare-and-set: the
//                                  commits a second and the retries per commit; the counter
//                                  must end at the number of commits; fsync off and on (its
//                                  floor: PostgresOptimisticCompareAndSet, ScaleBench.cpp)

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "ClusterFsync.h"
#include "EventStreamSockets.h"
#include "HttpConnection.h"
#include "ServerBenchKit.h"
#include "support/TempFolder.h"
#include "support/server/PostgresCluster.h"
#include "support/server/ServerProcess.h"

namespace {

using bench::EventStreamSockets;
using bench::HttpConnection;
using bench::percentile;
using bench::portOf;
using bench::raiseFileLimit;
using bench::residentMegabytes;
using Clock = std::chrono::steady_clock;

std::unique_ptr<testsupport::ServerProcess> startServer(const std::string& database,
                                                        const std::vector<std::string>& extraOptions = {}) {
    raiseFileLimit();
    // As a deployment runs it: a request thread per core (answering blocks on PostgreSQL).
    std::vector<std::string> options = {
        "--threads",
        std::to_string(std::thread::hardware_concurrency()),
    };
    options.insert(options.end(), extraOptions.begin(), extraOptions.end());
    auto server = std::make_unique<testsupport::ServerProcess>(LUMAPIP_SERVER_EXECUTABLE, database, options);
    if (!server->start()) return nullptr;
    return server;
}

/// A settings file holding `json` for the servers of this process, removed when it ends.
std::string settingsFile(const std::string& name, const std::string& json) {
    static testsupport::TempFolder folder("bench-settings");
    std::ofstream(folder / name) << json;
    return (folder / name).string();
}

/// Opens `count` streams on `targetOf(i)` and waits for each stream's first value; the number
/// that got it.
template <typename TargetOf>
std::size_t openStreams(EventStreamSockets& streams, std::size_t count, TargetOf targetOf, std::vector<char>& started) {
    std::size_t firstValues = 0;
    started.assign(count, 0);
    const auto onEvent = [&](std::size_t stream, const std::string& name, const std::string&) {
        if (name == "put" && !started[stream]) started[stream] = 1, ++firstValues;
    };
    // In batches below the listen backlog, each answered before the next is opened.
    for (std::size_t opened = 0; opened < count;) {
        const std::size_t batch = std::min<std::size_t>(500, count - opened);
        for (std::size_t i = 0; i < batch; ++i, ++opened)
            if (!streams.open(targetOf(opened))) return firstValues;
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        while (firstValues < opened && Clock::now() < deadline) streams.poll(std::chrono::milliseconds(50), onEvent);
    }
    return firstValues;
}

// The board of 100 000 children is written once per process: the write takes many seconds.
struct BoardServer {
    std::unique_ptr<testsupport::ServerProcess> server;
    bool written = false;

    BoardServer(int players, const std::vector<std::string>& options)
        : server(startServer(testsupport::PostgresCluster::shared().freshDatabase(), options)) {
        if (!server) return;
        std::string board = "{";
        for (int i = 0; i < players; ++i) {
            // The scores and keys of TreeBench's board, so that the Redis floor sorts the same.
            const int score = static_cast<int>((static_cast<long>(i) * 7919) % 50000);
            board += (i ? ",\"uid" : "\"uid") + std::to_string(i) + R"(":{"Name":"Player )" + std::to_string(i) +
                     R"(","PicUrl":"https://example.invalid/p.png","Level":)" + std::to_string(i % 10 + 1) +
                     R"(,"Rank":0,"Score":)" + std::to_string(score) + "}";
        }
        board += "}";
        written =
            HttpConnection(portOf(*server)).request("PUT", "/LeaderBoard/NoTimeLimitMode.json", board).status == 200;
    }
};

void topFiveOverHttp(benchmark::State& state, BoardServer& board) {
    if (state.range(0) != 100000) return state.SkipWithError("the board holds 100 000 children");
    if (!board.server) return state.SkipWithError("lumapip-server did not start");
    if (!board.written) return state.SkipWithError("the board was not written");
    HttpConnection http(portOf(*board.server));
    const std::string query = "/LeaderBoard/NoTimeLimitMode.json?orderBy=%22Score%22&limitToLast=5";
    const auto first = http.request("GET", query);
    if (first.status != 200 || first.body.find("\"uid") == std::string::npos)
        return state.SkipWithError("the top five were not answered");
    for (auto _ : state) {
        const auto answer = http.request("GET", query);
        if (answer.status != 200) return state.SkipWithError("a query failed");
        benchmark::DoNotOptimize(answer.body.data());
    }
}

void ServerTopFiveOverHttp(benchmark::State& state) {
    static BoardServer board(100000, {});
    topFiveOverHttp(state, board);
}
BENCHMARK(ServerTopFiveOverHttp)->Arg(100000)->Unit(benchmark::kMicrosecond)->UseRealTime();

void ServerTopFiveOverHttpNothingKept(benchmark::State& state) {
    static BoardServer board(100000, {"--settings", settingsFile("nothing-kept.json", R"({"queryCacheEntries": 0})")});
    topFiveOverHttp(state, board);
}
BENCHMARK(ServerTopFiveOverHttpNothingKept)->Arg(100000)->Unit(benchmark::kMicrosecond)->UseRealTime();

void ServerWriteToEventOnSecondServer(benchmark::State& state) {
    constexpr std::size_t streamCount = 1000;
    const int writesPerSecond = static_cast<int>(state.range(0));
    constexpr int seconds = 5;
    constexpr int writers = 64;
    const std::size_t writes = static_cast<std::size_t>(writesPerSecond) * seconds;
    const std::string database = testsupport::PostgresCluster::shared().freshDatabase();
    auto writing = startServer(database);
    auto streaming = startServer(database);
    if (!writing || !streaming) return state.SkipWithError("lumapip-server did not start");
    const auto target = [](std::size_t i) { return "/latency/n" + std::to_string(i % streamCount) + ".json"; };

    for (auto _ : state) {
        EventStreamSockets streams(portOf(*streaming));
        std::vector<char> started;
        if (openStreams(streams, streamCount, target, started) != streamCount)
            return state.SkipWithError("not every stream got its first value");

        // Write k is due at start + k ms; it writes k to stream k % 1000's node.
        std::vector<double> answered(writes, -1), arrived(writes, -1);
        const auto start = Clock::now() + std::chrono::milliseconds(100);
        const auto due = [&](std::size_t k) {
            return start + std::chrono::microseconds(k * 1000000 / writesPerSecond);
        };
        const auto since = [](Clock::time_point from) {
            return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
        };
        std::atomic<bool> failed{false};
        std::vector<std::thread> threads;
        for (int w = 0; w < writers; ++w)
            threads.emplace_back([&, w] {
                HttpConnection http(portOf(*writing));
                for (std::size_t k = static_cast<std::size_t>(w); k < writes; k += writers) {
                    std::this_thread::sleep_until(due(k));
                    if (http.request("PUT", target(k), std::to_string(k)).status != 200) failed = true;
                    answered[k] = since(due(k));
                }
            });
        std::size_t events = 0, strays = 0;
        const auto onEvent = [&](std::size_t, const std::string& name, const std::string& data) {
            if (name != "put") return;
            const std::size_t at = data.find("\"data\":");
            if (at == std::string::npos) return;
            const std::size_t k = std::strtoul(data.c_str() + at + 7, nullptr, 10);
            if (k >= writes || arrived[k] >= 0) return ++strays, void();
            arrived[k] = since(due(k));
            ++events;
        };
        const auto deadline = due(writes) + std::chrono::seconds(5);
        while (events < writes && Clock::now() < deadline) streams.poll(std::chrono::milliseconds(10), onEvent);
        for (auto& thread : threads) thread.join();
        if (failed) return state.SkipWithError("a write was refused");

        std::vector<double> answers(answered.begin(), answered.end()), delivered;
        for (double latency : arrived)
            if (latency >= 0) delivered.push_back(latency);
        state.SetIterationTime(seconds);
        state.counters["write_p50_ms"] = percentile(answers, 0.50);
        state.counters["write_p99_ms"] = percentile(answers, 0.99);
        state.counters["event_p50_ms"] = percentile(delivered, 0.50);
        state.counters["event_p99_ms"] = percentile(delivered, 0.99);
        // Writes whose event never came count as lost; the event of write 0 may be missing when
        // it came before the stream's first value was seen, so both are shown.
        state.counters["events_lost"] = static_cast<double>(writes - events);
        state.counters["streams_ended"] = static_cast<double>(streams.ended());
    }
}
BENCHMARK(ServerWriteToEventOnSecondServer)
    ->Arg(1000)
    ->Arg(5000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

void ServerOpenStreams(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    auto server = startServer(testsupport::PostgresCluster::shared().freshDatabase());
    if (!server) return state.SkipWithError("lumapip-server did not start");
    for (auto _ : state) {
        const double before = residentMegabytes(server->pid());
        EventStreamSockets streams(portOf(*server));
        std::vector<char> started;
        const auto began = Clock::now();
        const std::size_t held = openStreams(
            streams, count, [](std::size_t i) { return "/players/p" + std::to_string(i) + ".json"; }, started);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - began).count());
        state.counters["streams_held"] = static_cast<double>(held - std::min(held, streams.ended()));
        state.counters["rss_MB"] = residentMegabytes(server->pid());
        state.counters["rss_idle_MB"] = before;
    }
}
BENCHMARK(ServerOpenStreams)->Arg(10000)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void ServerCompareAndSetHotNode(benchmark::State& state) {
    constexpr int clients = 50;
    constexpr auto duration = std::chrono::seconds(3);
    bench::FsyncFor fsync(state);
    if (!fsync.set) return state.SkipWithError("fsync could not be set");
    auto server = startServer(testsupport::PostgresCluster::shared().freshDatabase());
    if (!server) return state.SkipWithError("lumapip-server did not start");
    const std::string node = "/hot/counter.json";
    for (auto _ : state) {
        if (HttpConnection(portOf(*server)).request("PUT", node, "0").status != 200)
            return state.SkipWithError("the counter was not written");
        std::atomic<long> commits{0}, retries{0};
        std::atomic<bool> failed{false};
        const auto end = Clock::now() + duration;
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c)
            threads.emplace_back([&] {
                HttpConnection http(portOf(*server));
                auto current = http.request("GET", node, "", {"X-Tree-ETag: true"});
                while (Clock::now() < end && !failed) {
                    const long value = std::strtol(current.body.c_str(), nullptr, 10);
                    auto answer = http.request("PUT", node, std::to_string(value + 1), {"If-Match: " + current.etag});
                    if (answer.status == 200) {
                        ++commits;
                        current = std::move(answer);
                    } else if (answer.status == 412) {
                        ++retries;  // the refusal carries the value now and its tag
                        current = std::move(answer);
                    } else {
                        failed = true;
                    }
                }
            });
        for (auto& thread : threads) thread.join();
        if (failed) return state.SkipWithError("a compare-and-set was answered neither 200 nor 412");
        const auto final = HttpConnection(portOf(*server)).request("GET", node);
        if (std::strtol(final.body.c_str(), nullptr, 10) != commits)
            return state.SkipWithError("the counter does not equal the commits: an update was lost");
        const double secondsRun = std::chrono::duration<double>(duration).count();
        state.SetIterationTime(secondsRun);
        state.counters["commits_per_s"] = static_cast<double>(commits) / secondsRun;
        state.counters["retries_per_commit"] =
            static_cast<double>(retries) / static_cast<double>(std::max(1L, commits.load()));
    }
}
BENCHMARK(ServerCompareAndSetHotNode)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
