#pragma once
// The server's counters in Prometheus' text format: requests by route and status, their
// latency, open streams, the fan-out's lag and the pool's use. Labels carry route names
// only, never a path, a key or a token. Any thread.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace server::app {

class Metrics {
public:
    struct Gauges {
        std::function<std::size_t()> openStreams;
        std::function<std::size_t()> poolInUse;
        std::function<std::size_t()> poolIdle;
        /// Reads answered from memory, and those that went to the database.
        std::function<std::uint64_t()> queryCacheHits;
        std::function<std::uint64_t()> queryCacheMisses;
        std::function<std::size_t()> queryCacheEntries;
        /// The readings of the log's end that the kept answers' requests shared.
        std::function<std::uint64_t()> logEndReadings;
    };

    void setGauges(Gauges gauges) { gauges_ = std::move(gauges); }
    void countRequest(const std::string& route, unsigned status, double seconds);
    void noteNotifyLag(double seconds);
    std::string render() const;

private:
    static constexpr std::array<double, 10> bucketBounds = {0.0005, 0.001, 0.0025, 0.005, 0.01,
                                                            0.025,  0.05,  0.1,    0.5,   2.0};
    mutable std::mutex mutex_;
    std::map<std::pair<std::string, unsigned>, std::uint64_t> requests_;
    std::array<std::uint64_t, bucketBounds.size()> buckets_{};
    std::uint64_t latencyCount_ = 0;
    double latencySum_ = 0;
    double lastNotifyLag_ = 0;
    Gauges gauges_;
};

}  // namespace server::app
