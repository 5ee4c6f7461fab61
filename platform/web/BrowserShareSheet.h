#pragma once
// The share sheet of the web build: each share is recorded as the local sheet records it
// (shares.jsonl in the data folder, and the log), then goes to the browser, which hands it
// to the device's share sheet (the Web Share API) where it has one, and otherwise downloads
// the picture and copies the text to the clipboard.

#include <filesystem>
#include <utility>

#include "engine/Log.h"
#include "platform/share/LocalShareSheet.h"

namespace platform {

class BrowserShareSheet : public ShareSheet {
public:
    /// The log must outlive the sheet.
    BrowserShareSheet(std::filesystem::path dataFolder, engine::Log& log) : recorded_(std::move(dataFolder), log) {}

    /// Only the files that exist go, as on the local sheet. Main thread.
    void share(const ShareRequest& request) override;

private:
    LocalShareSheet recorded_;
};

}  // namespace platform
