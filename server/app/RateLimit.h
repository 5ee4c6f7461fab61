#pragma once
// How often one key (an account, an address) may do something: a bucket per key that holds a
// tenth of a minute's allowance, so a burst passes and a steady flood is slowed to the rate.
// Buckets that have filled up again are forgotten, so the table holds only the keys active in
// the last few seconds.

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace server::app {

class RateLimit {
public:
    using Clock = std::chrono::steady_clock;

    /// `perMinute` actions a minute for each key; 0 lets everything through.
    explicit RateLimit(double perMinute) : perSecond_(perMinute / 60), capacity_(std::max(1.0, perMinute / 6)) {}

    /// Takes one action for `key`: nullopt when it may go ahead, else the seconds until it may.
    /// Any thread.
    std::optional<double> take(const std::string& key, Clock::time_point now = Clock::now());

private:
    struct Bucket {
        double tokens;
        Clock::time_point at;
    };

    void forgetFullBuckets(Clock::time_point now);

    double perSecond_;
    double capacity_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
    Clock::time_point lastSweep_{};
};

}  // namespace server::app
