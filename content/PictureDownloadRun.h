#pragma once
// The tile pictures of one download pass, fetched one after another on a web worker over one
// connection: each body is checked (a whole PNG file), written to the cache and reported as
// it arrives, with no frame between one picture and the next. The main thread collects what
// arrived once a frame (WaitForNews) and moves the bar; nothing here touches a scene object.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "engine/Routine.h"
#include "engine/WebSequence.h"

namespace engine {
class Log;
}

class PictureDownloadRun : public engine::WebSequence {
public:
    using Clock = std::chrono::steady_clock;

    struct Wanted {
        int number = 0;
        std::string url;
    };
    struct Arrival {
        enum class Outcome { Saved, NotDownloaded, NotSaved };
        int number = 0;
        Outcome outcome = Outcome::Saved;
        std::string error;  ///< why it was not downloaded or not saved
    };

    /// Waits, frame after frame, until pictures have arrived or the run is over.
    class WaitForNews : public engine::CustomWait {
    public:
        explicit WaitForNews(const PictureDownloadRun& run) : run_(run) {}
        bool keepWaiting() override { return !run_.hasNews(); }

    private:
        const PictureDownloadRun& run_;
    };

    /// The pictures to fetch, in order, into the cache of `dataFolder`; no request starts after
    /// `deadline`, and none runs past it. The log must outlive the run.
    PictureDownloadRun(std::vector<Wanted> wanted, engine::WebRequestOptions options, Clock::time_point deadline,
                       std::filesystem::path dataFolder, engine::Log& log);

    /// Stop at the next picture; a transfer under way is cancelled. Any thread.
    void cancel() { cancelled_.store(true); }
    /// What arrived since the last call, in order. Main thread.
    std::vector<Arrival> takeArrivals();
    /// Every picture has been fetched or given up. Any thread.
    bool isOver() const { return ended_.load(); }
    bool hasNews() const;
    /// The run stopped because its deadline came.
    bool pastDeadline() const { return pastDeadline_.load(); }

    std::optional<Next> next() override;
    void finished(const engine::WebRequest& request) override;
    bool cancelled() const override { return cancelled_.load(); }
    void ended() override;

private:
    void report(Arrival arrival);

    const std::vector<Wanted> wanted_;
    const engine::WebRequestOptions options_;
    const Clock::time_point deadline_;
    const std::filesystem::path dataFolder_;
    engine::Log& log_;

    std::size_t nextIndex_ = 0;  // worker only
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> pastDeadline_{false};
    std::atomic<bool> ended_{false};

    mutable std::mutex mutex_;
    std::vector<Arrival> arrivals_;
};
