// The embedded tree under a large leaderboard: one mode node with 10 000 or 100 000
// player records, watched by the leaderboard's query (ordered by "Score", last five).
// Each figure includes the listener work that a write causes: the query is evaluated on
// the writer's thread and its call delivered through the main-thread queue.
//
//   TreeWrite          a score changes outside the top five (evaluated, nothing delivered)
//   TreeWriteIntoTop   a score enters the top five (evaluated and delivered)
//   TreeReadOnce       one player's record, read once and delivered
//   TreeReadWholeBoard the whole mode node, read once (records are shared, not copied)
//   TreeTopFiveQuery   attaching the query: the first result, computed and delivered
//   TreeWriteDurable   a write until it is flushed to the disk (the acknowledgement)
//
// The floors of attaching the query, in the same run:
//   TreeTopFiveStandingSet  the five highest of a standing ordered index (a std::set of the same
//                           (score, key) entries, as the same writes would keep it), their
//                           records copied out and handed over through a main-thread queue, as
//                           the query's first result is
//   TreeTopFivePartialSort  partial_sort of the same (score, key) entries, held in a vector
//   RedisTopFive            ZREVRANGE 0 4 on a sorted set of the same scores, one client, no
//                           pipelining, against the redis-server that scripts/bench.sh starts
//                           on 127.0.0.1 (its port in LUMAPIP_BENCH_REDIS_PORT; skipped without)

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <algorithm>

#include <benchmark/benchmark.h>

#include "RedisClient.h"
#include "engine/Log.h"
#include "engine/MainThreadQueue.h"
#include "platform/tree/EmbeddedTreeDatabase.h"
#include "platform/tree/EmbeddedTreeStore.h"
#include "support/TempFolder.h"

namespace {

using namespace platform;
using bench::RedisClient;

// A store in a fresh temporary folder holding `players` leaderboard records, with a
// client and the leaderboard's top-five listener attached.
class LeaderboardTree {
public:
    explicit LeaderboardTree(int players) : players_(players) {
        // No snapshot during the run: its copy of the tree would make the first writes copy too.
        EmbeddedTreeStore::Options options;
        options.journalBytesBeforeSnapshot = std::size_t{1} << 34;
        store_ = std::make_unique<EmbeddedTreeStore>(folder_ / "tree.dat", log_, options);
        TreeValue records;
        for (int i = 0; i < players; ++i)
            records.setChild(id(i), TreeValue::record({{"Name", "Player " + std::to_string(i)},
                                                       {"PicUrl", "https://example.invalid/p.png"},
                                                       {"Level", i % 10 + 1},
                                                       {"Rank", 0},
                                                       {"Score", initialScore(i)}}));
        store_->setValue({"LeaderBoard", "NoTimeLimitMode"}, std::move(records));
        store_->flush(std::chrono::seconds(60));
        database_ = std::make_unique<EmbeddedTreeDatabase>(*store_, queue_, log_);
        listener_ = board().orderByChild("Score").limitToLast(5).addValueListener([this](const ValueEvent& event) {
            benchmark::DoNotOptimize(event.snapshot.childCount());
            ++events_;
        });
        queue_.runPending();
    }
    ~LeaderboardTree() {
        listener_.detach();
        database_.reset();
        store_.reset();
    }

    static std::string id(int i) { return "uid" + std::to_string(i); }
    static int initialScore(int i) { return static_cast<int>((static_cast<long>(i) * 7919) % 50000); }
    TreeRef board() const { return database_->root().child("LeaderBoard").child("NoTimeLimitMode"); }
    engine::MainThreadQueue& queue() { return queue_; }
    EmbeddedTreeStore& store() { return *store_; }
    int players() const { return players_; }
    long events() const { return events_; }

private:
    int players_;
    testsupport::TempFolder folder_{"treebench"};
    engine::Log log_;
    engine::MainThreadQueue queue_;
    std::unique_ptr<EmbeddedTreeStore> store_;
    std::unique_ptr<EmbeddedTreeDatabase> database_;
    TreeListener listener_;
    long events_ = 0;
};

void TreeWrite(benchmark::State& state) {
    LeaderboardTree tree(static_cast<int>(state.range(0)));
    // Players far below the top five, lowered further: never part of the result.
    std::vector<int> lowPlayers;
    for (int i = 0; i < tree.players(); ++i)
        if (LeaderboardTree::initialScore(i) < 40000) lowPlayers.push_back(i);
    std::size_t i = 0;
    for (auto _ : state) {
        int player = lowPlayers[i % lowPlayers.size()];
        tree.board().child(LeaderboardTree::id(player)).child("Score").setValue(-1 - static_cast<int>(i));
        ++i;
        tree.queue().runPending();
    }
    state.counters["events"] = static_cast<double>(tree.events());
}

void TreeWriteIntoTop(benchmark::State& state) {
    LeaderboardTree tree(static_cast<int>(state.range(0)));
    int i = 0;
    for (auto _ : state) {
        // Ever higher scores, so each write changes the top five and is delivered.
        tree.board().child(LeaderboardTree::id(i % tree.players())).child("Score").setValue(100000 + i);
        ++i;
        tree.queue().runPending();
    }
    state.counters["events"] = static_cast<double>(tree.events());
}

void TreeReadOnce(benchmark::State& state) {
    LeaderboardTree tree(static_cast<int>(state.range(0)));
    int i = 0;
    for (auto _ : state) {
        tree.board().child(LeaderboardTree::id(i++ % tree.players())).getValueOnce([](const ReadResult& result) {
            benchmark::DoNotOptimize(result.snapshot.child("Score").asInt32());
        });
        tree.queue().runPending();
    }
}

void TreeReadWholeBoard(benchmark::State& state) {
    LeaderboardTree tree(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        tree.board().getValueOnce(
            [](const ReadResult& result) { benchmark::DoNotOptimize(result.snapshot.childCount()); });
        tree.queue().runPending();
    }
}

void TreeTopFiveQuery(benchmark::State& state) {
    LeaderboardTree tree(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto listener = tree.board().orderByChild("Score").limitToLast(5).addValueListener(
            [](const ValueEvent& event) { benchmark::DoNotOptimize(event.snapshot.childCount()); });
        tree.queue().runPending();
    }
}

void TreeWriteDurable(benchmark::State& state) {
    LeaderboardTree tree(static_cast<int>(state.range(0)));
    int i = 0;
    for (auto _ : state) {
        tree.board().child(LeaderboardTree::id(i % tree.players())).child("Level").setValue(i % 10);
        ++i;
        tree.queue().runPending();
        tree.store().flush();
    }
}

void TreeTopFivePartialSort(benchmark::State& state) {
    const int players = static_cast<int>(state.range(0));
    std::vector<std::pair<int, std::string>> entries;
    entries.reserve(static_cast<std::size_t>(players));
    for (int i = 0; i < players; ++i) entries.emplace_back(LeaderboardTree::initialScore(i), LeaderboardTree::id(i));
    for (auto _ : state) {
        auto work = entries;  // a query sorts its own copy, as a fresh index does
        std::partial_sort(work.begin(), work.begin() + 5, work.end(), std::greater<>());
        benchmark::DoNotOptimize(work.data());
    }
}

void TreeTopFiveStandingSet(benchmark::State& state) {
    const int players = static_cast<int>(state.range(0));
    std::set<std::pair<int, std::string>> index;
    std::unordered_map<std::string, TreeValue> records;
    for (int i = 0; i < players; ++i) {
        index.emplace(LeaderboardTree::initialScore(i), LeaderboardTree::id(i));
        records.emplace(LeaderboardTree::id(i), TreeValue::record({{"Name", "Player " + std::to_string(i)},
                                                                   {"PicUrl", "https://example.invalid/p.png"},
                                                                   {"Level", i % 10 + 1},
                                                                   {"Rank", 0},
                                                                   {"Score", LeaderboardTree::initialScore(i)}}));
    }
    engine::MainThreadQueue queue;
    for (auto _ : state) {
        std::vector<std::pair<std::string, TreeValue>> top;
        top.reserve(5);
        for (auto it = index.rbegin(); it != index.rend() && top.size() < 5; ++it)
            top.emplace_back(it->second, records.at(it->second));
        queue.post([top = std::move(top)] { benchmark::DoNotOptimize(top.data()); });
        queue.runPending();
    }
}

void RedisTopFive(benchmark::State& state) {
    const char* port = std::getenv("LUMAPIP_BENCH_REDIS_PORT");
    if (!port) {
        state.SkipWithError("no redis-server: run scripts/bench.sh, which starts one");
        return;
    }
    RedisClient redis(std::atoi(port));
    if (!redis.connected()) {
        state.SkipWithError("cannot reach redis-server on 127.0.0.1");
        return;
    }
    const int players = static_cast<int>(state.range(0));
    const std::string key = "board" + std::to_string(players);
    // Filled in pipelined batches; only the query below is measured.
    std::string batch = RedisClient::command({"DEL", key});
    int replies = 1;
    for (int i = 0; i < players; ++i) {
        batch += RedisClient::command(
            {"ZADD", key, std::to_string(LeaderboardTree::initialScore(i)), LeaderboardTree::id(i)});
        ++replies;
        if (replies == 1000 || i == players - 1) {
            redis.send(batch);
            for (; replies > 0; --replies) redis.reply();
            batch.clear();
        }
    }
    const std::string query = RedisClient::command({"ZREVRANGE", key, "0", "4", "WITHSCORES"});
    for (auto _ : state) {
        if (!redis.send(query) || redis.reply() != '*') {
            state.SkipWithError("redis-server did not answer");
            return;
        }
    }
}

BENCHMARK(TreeWrite)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(TreeWriteIntoTop)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(TreeReadOnce)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(TreeReadWholeBoard)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(TreeTopFiveQuery)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(TreeWriteDurable)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(TreeTopFiveStandingSet)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(TreeTopFivePartialSort)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(RedisTopFive)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
