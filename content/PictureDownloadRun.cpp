#include "content/PictureDownloadRun.h"

#include <algorithm>

#include "content/PictureCache.h"
#include "engine/AtomicFile.h"
#include "engine/Log.h"
#include "engine/Png.h"

namespace {
std::string backslashed(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}
}  // namespace

PictureDownloadRun::PictureDownloadRun(std::vector<Wanted> wanted, engine::WebRequestOptions options,
                                       Clock::time_point deadline, std::filesystem::path dataFolder, engine::Log& log)
    : wanted_(std::move(wanted)),
      options_(std::move(options)),
      deadline_(deadline),
      dataFolder_(std::move(dataFolder)),
      log_(log) {}

std::optional<engine::WebSequence::Next> PictureDownloadRun::next() {
    if (cancelled_.load() || nextIndex_ >= wanted_.size()) return std::nullopt;
    const double secondsLeft = std::chrono::duration<double>(deadline_ - Clock::now()).count();
    if (secondsLeft <= 0) {
        pastDeadline_.store(true);
        return std::nullopt;
    }
    // No single picture may take the download past its deadline.
    Next request{wanted_[nextIndex_].url, options_};
    request.options.connectTimeoutSeconds = std::min(options_.connectTimeoutSeconds, secondsLeft);
    request.options.timeoutSeconds = std::min(options_.timeoutSeconds, secondsLeft);
    return request;
}

void PictureDownloadRun::finished(const engine::WebRequest& request) {
    const int n = wanted_[nextIndex_++].number;
    if (!request.error().empty()) return report({n, Arrival::Outcome::NotDownloaded, request.error()});
    const auto& body = request.body();
    // The checksums of every chunk tell a whole picture from a cut or damaged one at a
    // fraction of a decode's cost; the cache is checked the same way at the next start.
    if (!engine::isWholePng(body))
        return report({n, Arrival::Outcome::NotDownloaded, "the download is not a PNG picture"});

    const auto path = cachedPicturePath(dataFolder_, n);
    std::string error;
    // Not flushed: a picture lost to a power cut fails the check at the next start and is
    // fetched again. The one sync of a pass is the preference that marks the cache complete.
    if (!engine::writeFileAtomically(path, body, &error, engine::FileAccess::Everyone, engine::Durability::Unflushed)) {
        log_.warning("Failed To Save Data to: " + backslashed(path.string()));
        log_.warning("Error: " + error);
        return report({n, Arrival::Outcome::NotSaved, error});
    }
    log_.info("saved {} ({} bytes)", path.string(), body.size());
    report({n, Arrival::Outcome::Saved, {}});
}

void PictureDownloadRun::ended() { ended_.store(true); }

void PictureDownloadRun::report(Arrival arrival) {
    std::lock_guard lock(mutex_);
    arrivals_.push_back(std::move(arrival));
}

std::vector<PictureDownloadRun::Arrival> PictureDownloadRun::takeArrivals() {
    std::lock_guard lock(mutex_);
    return std::exchange(arrivals_, {});
}

bool PictureDownloadRun::hasNews() const {
    if (isOver()) return true;
    std::lock_guard lock(mutex_);
    return !arrivals_.empty();
}
