#pragma once
// Waiting in a test for an answer that a service gives on a thread of its own.

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

namespace platform_test {

/// Starts a request with a callback and waits (up to five seconds) for its one answer.
/// Also reports whether the answer came on another thread than the caller's.
template <class Result>
struct Answer {
    Result result{};
    bool arrived = false;
    bool onAnotherThread = false;
};

template <class Result, class Start>
Answer<Result> awaitAnswer(Start start) {
    auto promise = std::make_shared<std::promise<std::pair<Result, std::thread::id>>>();
    auto future = promise->get_future();
    start([promise](Result result) { promise->set_value({std::move(result), std::this_thread::get_id()}); });
    Answer<Result> answer;
    if (future.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ADD_FAILURE() << "no answer within five seconds";
        return answer;
    }
    auto [result, thread] = future.get();
    answer.result = std::move(result);
    answer.arrived = true;
    answer.onAnotherThread = thread != std::this_thread::get_id();
    return answer;
}

}  // namespace platform_test
