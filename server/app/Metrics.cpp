/*
 * Request threads add to shared totals under one mutex, and render() turns them into Prometheus
 * text under the same lock, so a scrape never sees a request counted in one total and missing from
 * another. Figures owned by other parts are not stored here: render() asks the gauge functions for
 * them at that moment.
 */
#include "server/app/Metrics.h"

#include <fmt/format.h>

namespace server::app {

void Metrics::countRequest(const std::string& route, unsigned status, double seconds) {
    std::lock_guard lock(mutex_);
    ++requests_[{route, status}];
    // Buckets are cumulative, as the histogram format requires: a request raises each bound it
    // fits under. One of 0.03 s raises 0.05, 0.1, 0.5 and 2.0; one of 3 s raises none and shows
    // only in the count, which render() prints as the +Inf bucket.
    for (std::size_t i = 0; i < bucketBounds.size(); ++i)
        if (seconds <= bucketBounds[i]) ++buckets_[i];
    ++latencyCount_;
    latencySum_ += seconds;
}

void Metrics::noteNotifyLag(double seconds) {
    std::lock_guard lock(mutex_);
    lastNotifyLag_ = seconds;
}

std::string Metrics::render() const {
    std::lock_guard lock(mutex_);
    std::string text;
    text += "# HELP lumapip_requests_total Requests answered, by route and status.\n";
    text += "# TYPE lumapip_requests_total counter\n";
    // Doubled braces are fmt's escape for the literal ones around the labels.
    for (const auto& [key, count] : requests_)
        text += fmt::format("lumapip_requests_total{{route=\"{}\",status=\"{}\"}} {}\n", key.first, key.second, count);
    text += "# HELP lumapip_request_seconds Time to answer a request.\n";
    text += "# TYPE lumapip_request_seconds histogram\n";
    for (std::size_t i = 0; i < bucketBounds.size(); ++i)
        text += fmt::format("lumapip_request_seconds_bucket{{le=\"{}\"}} {}\n", bucketBounds[i], buckets_[i]);
    text += fmt::format("lumapip_request_seconds_bucket{{le=\"+Inf\"}} {}\n", latencyCount_);
    text +=
        fmt::format("lumapip_request_seconds_sum {}\nlumapip_request_seconds_count {}\n", latencySum_, latencyCount_);
    // The gauge functions run while mutex_ is held, and it is not recursive, so none of them may
    // call back into this object. One that was not set reads as 0.
    auto gauge = [&](const char* name, const char* help, double value) {
        text += fmt::format("# HELP {0} {1}\n# TYPE {0} gauge\n{0} {2}\n", name, help, value);
    };
    gauge("lumapip_open_streams", "Event streams open on this server.",
          gauges_.openStreams ? static_cast<double>(gauges_.openStreams()) : 0);
    gauge("lumapip_notify_lag_seconds", "From a write's commit to this server reading it, the last one seen.",
          lastNotifyLag_);
    gauge("lumapip_pool_in_use", "Database connections lent to requests.",
          gauges_.poolInUse ? static_cast<double>(gauges_.poolInUse()) : 0);
    gauge("lumapip_pool_idle", "Database connections open and waiting.",
          gauges_.poolIdle ? static_cast<double>(gauges_.poolIdle()) : 0);
    auto counter = [&](const char* name, const char* help, double value) {
        text += fmt::format("# HELP {0} {1}\n# TYPE {0} counter\n{0} {2}\n", name, help, value);
    };
    counter("lumapip_query_cache_hits_total", "Reads and ordered queries answered from the answers kept in memory.",
            gauges_.queryCacheHits ? static_cast<double>(gauges_.queryCacheHits()) : 0);
    counter("lumapip_query_cache_misses_total", "Reads and ordered queries that went to the database.",
            gauges_.queryCacheMisses ? static_cast<double>(gauges_.queryCacheMisses()) : 0);
    // A gauge, not a counter: it is a present size, not a running total.
    gauge("lumapip_query_cache_entries", "Reads' and ordered queries' answers kept in memory.",
          gauges_.queryCacheEntries ? static_cast<double>(gauges_.queryCacheEntries()) : 0);
    counter("lumapip_log_end_readings_total",
            "Readings of the database log's end, shared by the reads that wait on them.",
            gauges_.logEndReadings ? static_cast<double>(gauges_.logEndReadings()) : 0);
    return text;
}

}  // namespace server::app
