// Work posted from other threads runs on the main thread at the start of the next frame.

#include "engine/MainThreadQueue.h"

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/engine/EngineFixture.h"

namespace {

using enginetest::Journal;

class MainThreadQueueTest : public enginetest::EngineTest {};

TEST_F(MainThreadQueueTest, APostedTaskRunsAtTheStartOfTheNextFrame) {
    record(make("Game"));
    // Gets the component's start out of the way, so that the frame under test holds an update
    // alone.
    engine.runFrame();
    take();

    engine.mainThread().post([&] { journal.push_back("task"); });
    // Posting only queues the task; nothing runs inside post itself.
    EXPECT_EQ(take(), Journal{});
    engine.runFrame();
    EXPECT_EQ(take(), (Journal{"task", "Game.update"}));
}

TEST_F(MainThreadQueueTest, TasksFromOtherThreadsAllRunInOrderOnTheMainThread) {
    constexpr int kThreads = 4;
    constexpr int kTasksEach = 500;
    const auto mainThread = std::this_thread::get_id();
    // One list per posting thread. The tasks that fill them run on the main thread during
    // runFrame, so the lists need no lock.
    std::vector<std::vector<int>> ranByThread(kThreads);
    std::atomic<int> offMainThread{0};
    {
        // Leaving this scope joins the workers, so the full 2000 tasks are queued before the frame
        // runs.
        std::vector<std::jthread> workers;
        for (int t = 0; t < kThreads; ++t) {
            workers.emplace_back([&, t] {
                for (int i = 0; i < kTasksEach; ++i) {
                    // The thread number and counter are captured by value, because both have moved
                    // on or ended by the time the task runs.
                    engine.mainThread().post([&, t, i] {
                        if (std::this_thread::get_id() != mainThread) ++offMainThread;
                        ranByThread[static_cast<std::size_t>(t)].push_back(i);
                    });
                }
            });
        }
    }
    engine.runFrame();

    EXPECT_EQ(offMainThread.load(), 0);
    // Order is checked within each thread's own tasks; how the four threads interleave is left
    // open.
    for (const auto& ran : ranByThread) {
        ASSERT_EQ(ran.size(), static_cast<std::size_t>(kTasksEach));
        for (int i = 0; i < kTasksEach; ++i)
            EXPECT_EQ(ran[static_cast<std::size_t>(i)], i) << "each thread's tasks keep their order";
    }
    EXPECT_TRUE(engine.mainThread().empty());
}

TEST_F(MainThreadQueueTest, ATaskPostedByATaskWaitsForTheNextFrame) {
    engine.mainThread().post([&] {
        journal.push_back("first@" + std::to_string(frame()));
        // Posted while frame 1 is working through the queue, this task is left for frame 2. A task
        // that posts itself again therefore runs once a frame instead of holding one frame
        // forever.
        engine.mainThread().post([&] { journal.push_back("second@" + std::to_string(frame())); });
    });
    engine.runFrames(2);
    EXPECT_EQ(take(), (Journal{"first@1", "second@2"}));
}

TEST_F(MainThreadQueueTest, AThrowingTaskIsLoggedAndTheOthersStillRun) {
    engine.mainThread().post([] { throw std::runtime_error("upload failed"); });
    // Queued behind the throwing task, so its entry shows that the rest of the queue still ran.
    engine.mainThread().post([&] { journal.push_back("after"); });
    engine.runFrame();
    EXPECT_EQ(take(), (Journal{"after"}));
    EXPECT_TRUE(log.contains("a main-thread task threw: upload failed"));
}

TEST(MainThreadQueue, RunPendingReportsWhatRanAndEachFailure) {
    engine::MainThreadQueue queue;
    std::vector<std::string> failures;
    queue.post([] {});
    queue.post([] { throw std::runtime_error("one"); });
    // An int is no std::exception and has no message, so it is reported as "unknown exception".
    queue.post([] { throw 42; });
    // The count includes the two tasks that threw. Each message arrives as a view and is copied
    // into a string to keep it beyond the callback.
    EXPECT_EQ(queue.runPending([&](std::string_view what) { failures.emplace_back(what); }), 3u);
    EXPECT_EQ(failures, (std::vector<std::string>{"one", "unknown exception"}));
    // The queue is now drained, and the failure callback may be left out.
    EXPECT_EQ(queue.runPending(), 0u);
}

}  // namespace
