/*
 * Checks that a pool runs each index of a batch exactly once, on its own fixed threads or the
 * caller's, and that queued work is finished before the pool goes away. The first test compares
 * thread ids and the process's thread count before and after batches of several sizes. The second
 * covers batches started from inside a batch, posted tasks outstanding at destruction, and a pool
 * with no threads.
 */
#include "engine/ThreadPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <set>
#include <vector>

namespace {

// Counts the entries of /proc/self/task, one for each live thread, so this works on Linux only.
std::size_t threadsOfThisProcess() {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator("/proc/self/task"), std::filesystem::directory_iterator{}));
}

TEST(ThreadPool, EveryIndexRunsOnceOnTheSameKeptThreads) {
    engine::ThreadPool pool(3);
    ASSERT_EQ(pool.threadCount(), 3u);
    const auto ids = pool.threadIds();
    // The calling thread is included because forEach may run part of the batch on it while it
    // waits.
    const std::set<std::thread::id> allowed = [&] {
        std::set<std::thread::id> set(ids.begin(), ids.end());
        set.insert(std::this_thread::get_id());
        return set;
    }();
    const std::size_t threadsBefore = threadsOfThisProcess();

    for (std::size_t count : {0u, 1u, 2u, 7u, 200u}) {
        SCOPED_TRACE(count);
        std::vector<std::atomic<int>> calls(count);
        std::mutex mutex;
        std::set<std::thread::id> seen;
        pool.forEach(count, [&](std::size_t i) {
            calls[i].fetch_add(1);
            // The counters are atomic, but inserting into a std::set from several threads at once
            // needs the lock.
            std::lock_guard lock(mutex);
            seen.insert(std::this_thread::get_id());
        });
        // Every call has returned when forEach does.
        EXPECT_TRUE(std::all_of(calls.begin(), calls.end(), [](const auto& c) { return c.load() == 1; }));
        for (auto id : seen) EXPECT_TRUE(allowed.count(id)) << "ran on a thread that is not the pool's";
    }
    EXPECT_EQ(pool.threadIds(), ids);
    EXPECT_EQ(threadsOfThisProcess(), threadsBefore) << "a batch started threads of its own";
}

TEST(ThreadPool, NestedBatchesAndPostedTasksFinish) {
    engine::ThreadPool pool(2);
    std::atomic<int> inner{0};
    // A task on a worker that waits for a batch of its own must not wait for itself.
    pool.forEach(4, [&](std::size_t) { pool.forEach(5, [&](std::size_t) { inner.fetch_add(1); }); });
    // Four outer calls each run a batch of five, and 4 * 5 = 20.
    EXPECT_EQ(inner.load(), 20);

    std::atomic<int> posted{0};
    {
        engine::ThreadPool shortLived(2);
        for (int i = 0; i < 50; ++i) shortLived.post([&] { posted.fetch_add(1); });
    }  // the destructor runs what was queued before it joins
    EXPECT_EQ(posted.load(), 50);

    // With no workers the work runs on the calling thread before each call returns, so a plain int
    // is enough: 3 from the batch and 1 from the post give 4.
    engine::ThreadPool none(0);
    int here = 0;
    none.forEach(3, [&](std::size_t) { ++here; });
    none.post([&] { ++here; });
    EXPECT_EQ(here, 4);
    EXPECT_TRUE(none.idle());
}

}  // namespace
