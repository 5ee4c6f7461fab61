#pragma once
// The tile pictures: downloaded once from the file store with the loading bar moving a
// thirty-second per picture, cached as PNG files in the data folder, and read back for
// the boards. The cache counts as complete only when all 32 files are saved and decode;
// otherwise the loading screen says so and offers a retry that fetches only the missing
// ones.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/ui/Text.h"

namespace engine {
class WebRequest;
}
namespace platform {
class FileStore;
class FileStoreReference;
class FileStoreTask;
struct FileStoreError;
}  // namespace platform

class FirebaseHandler : public engine::Component {
public:
    /// Waits, frame after frame, until a file-store request has completed.
    class WaitForTaskCompletion : public engine::CustomWait {
    public:
        WaitForTaskCompletion(std::shared_ptr<platform::FileStoreTask> task, FirebaseHandler& handler);
        bool keepWaiting() override;

    private:
        std::shared_ptr<platform::FileStoreTask> task;
        engine::Handle<FirebaseHandler> handler;
    };

    FirebaseHandler();

    std::string MyStorageBucket;  ///< "gs://BUCKET/Images/", ready for a picture number
    std::string storageLocation;
    std::shared_ptr<platform::FileStore> storage;
    bool operationInProgress = false;
    std::shared_ptr<platform::FileStoreTask> previousTask;
    int cancellationTokenSource = 0;                 ///< renewed whenever a wait ends; nothing cancels through it
    engine::Handle<engine::GameObject> loadingBar;   ///< its child "fill" shows the progress
    engine::Handle<engine::Text> loadingNote;        ///< tells the player when pictures are missing
    engine::Handle<engine::GameObject> retryButton;  ///< shown with the note
    std::string status;

    void InitializeFirebase();
    platform::FileStoreReference GetStorageReference();
    /// The start-up download of every picture not yet in the cache.
    engine::Routine test();
    /// Fetch the pictures still missing (the loading screen's retry).
    void DownloadPngsFromFirebase();
    engine::Routine DownloadingPngsUsingURL();
    /// Move the bar to `val` thirty-seconds; finish the download when it is full and every
    /// picture is in.
    void showProgress(float val);
    /// One step of the timed loading bar: 0.01 more, never past 1; the new fill amount.
    float ShowLoading();
    bool saveImage(const std::string& path, const engine::WebRequest& download);
    /// All bytes of the cache file at `path`; nothing (logged) when its folder or the file
    /// is missing or cannot be read. Main thread.
    std::optional<std::vector<std::uint8_t>> loadImage(const std::string& path);
    void ClearPath();
    void DisplayStorageException(const platform::FileStoreError& error);

    /// The completion event: raised once the download has finished.
    void subscribeDownloadComplete(std::function<void()> handler) { DownloadComplete.push_back(std::move(handler)); }

protected:
    void awake() override;

private:
    engine::Routine downloadMissing(bool logErrors);
    engine::GameObject* fillObject() const;
    void tellMissing(std::size_t missing);

    std::vector<std::function<void()>> DownloadComplete;
};
