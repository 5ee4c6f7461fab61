#pragma once
// The tile pictures: downloaded once from the file store with the loading bar moving a
// thirty-second per picture arrived, cached as PNG files in the data folder, and read back
// for the boards. The cache counts as complete only when all 32 files are saved and
// decode. A pass that leaves pictures missing, or runs past the download's deadline, says
// what happened and offers a retry of the missing ones or playing on with numbered faces;
// the next start then downloads again. A cache marked complete that lost a file is
// repaired in the background while the game goes on.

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
    int cancellationTokenSource = 0;                    ///< renewed whenever a wait ends; nothing cancels through it
    engine::Handle<engine::GameObject> loadingBar;      ///< its child "fill" shows the progress
    engine::Handle<engine::Text> loadingNote;           ///< tells the player when pictures are missing
    engine::Handle<engine::GameObject> retryButton;     ///< shown with the note
    engine::Handle<engine::GameObject> continueButton;  ///< shown with the note: play on without them
    std::string status;

    void InitializeFirebase();
    platform::FileStoreReference GetStorageReference();
    /// The start-up download of all 32 pictures.
    engine::Routine test();
    /// Fetch the pictures still missing (the loading screen's retry).
    void DownloadPngsFromFirebase();
    engine::Routine DownloadingPngsUsingURL();
    /// Fetch the pictures missing from a cache marked complete, without the bar, the note
    /// or the completion event: the game goes on meanwhile with numbered faces for them.
    void RepairInBackground();
    /// The player plays on without the missing pictures: the download stops, the bar, the
    /// note and its buttons go; the cache stays unmarked, so the next start downloads again.
    void GoOnWithoutMissingPictures();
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
    enum class Pass {
        Full,        ///< every picture, the bar from empty (start-up)
        Missing,     ///< the pictures not in the cache, the bar from what is there (retry)
        Background,  ///< the pictures not in the cache, nothing shown (repair)
    };
    /// How a pass ended, for the note.
    struct Shortfall {
        std::size_t missing = 0;
        bool pastDeadline = false;
        std::size_t notSaved = 0;
        std::string saveError;  ///< the first failure to save
    };
    engine::Routine downloadPass(Pass pass);
    bool downloadRunning() const;
    engine::GameObject* fillObject() const;
    void showChoice(bool shown);
    void tellMissing(const Shortfall& shortfall);

    std::vector<std::function<void()>> DownloadComplete;
    std::string lastSaveError_;  ///< why the last saveImage failed
};
