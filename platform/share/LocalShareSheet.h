#pragma once
// The share sheet of this machine: every share is appended as one JSON line to
// "<data folder>/shares.jsonl" and written to the log, and the window can show it to the
// player through the observer.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>

#include "engine/Log.h"
#include "platform/share/ShareRecord.h"
#include "platform/share/ShareSheet.h"

namespace platform {

class LocalShareSheet : public ShareSheet {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    using Observer = std::function<void(const ShareRecord&)>;

    /// The log must outlive the sheet; `clock` stamps each share (tests pass a fixed one).
    LocalShareSheet(std::filesystem::path dataFolder, engine::Log& log, Clock clock = std::chrono::system_clock::now);

    /// Records the share; a failure to write the file is logged and the share still counts. Main thread.
    void share(const ShareRequest& request) override;
    /// The last share as it went out; nullopt before the first. Main thread.
    std::optional<ShareRecord> lastRequest() const { return last_; }
    /// Called on the main thread after each share; empty to stop. Main thread.
    void setObserver(Observer observer) { observer_ = std::move(observer); }

    /// The file the shares are appended to.
    std::filesystem::path file() const { return dataFolder_ / "shares.jsonl"; }

private:
    bool append(const std::string& line, std::string* error) const;

    std::filesystem::path dataFolder_;
    engine::Log& log_;
    Clock clock_;
    Observer observer_;
    std::optional<ShareRecord> last_;
};

}  // namespace platform
