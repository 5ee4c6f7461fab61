#include "content/FirebaseHandler.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "content/PictureCache.h"
#include "content/PictureDownloadRun.h"
#include "engine/AtomicFile.h"
#include "engine/Engine.h"
#include "engine/FillIn.h"
#include "engine/Log.h"
#include "engine/Picture.h"
#include "engine/Preferences.h"
#include "engine/WebClient.h"
#include "engine/WebRequest.h"
#include "engine/ui/AudioSource.h"
#include "engine/ui/Image.h"
#include "platform/ServiceAddresses.h"
#include "platform/Services.h"
#include "platform/Settings.h"
#include "platform/filestore/FileStore.h"
#include "platform/filestore/FileStoreReference.h"
#include "platform/filestore/FileStoreTask.h"
#include "platform/filestore/FileStores.h"
#include "state/Globals.h"

namespace {
// For log text only: "a/b.png" reads as "a\b.png", while file access keeps the path it was given.
std::string backslashed(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}
}  // namespace

// ---------------------------------------------------------------- the wait object

FirebaseHandler::WaitForTaskCompletion::WaitForTaskCompletion(std::shared_ptr<platform::FileStoreTask> request,
                                                              FirebaseHandler& owner)
    : task(std::move(request)), handler(&owner) {
    // Creating the wait already marks the owner as busy; keepWaiting clears that mark once the
    // task has completed, whether it succeeded or failed.
    owner.previousTask = task;
    owner.operationInProgress = true;
}

bool FirebaseHandler::WaitForTaskCompletion::keepWaiting() {
    if (!task->isCompleted()) return true;
    // The handler may be gone by the time the task completes; the wait then simply ends without
    // touching it.
    if (FirebaseHandler* owner = handler.get()) {
        owner->operationInProgress = false;
        owner->cancellationTokenSource += 1;
        if (task->isFaulted()) owner->DisplayStorageException(task->error());
    }
    return false;
}

// ---------------------------------------------------------------- set-up

FirebaseHandler::FirebaseHandler() = default;

void FirebaseHandler::awake() {
    const auto* settings = platform::services().settings;
    MyStorageBucket = "gs://" + (settings ? settings->storageBucket : std::string("lumapip-pictures")) + "/Images/";
    // The first menu of a run switches sound and music on; coming home from a board keeps them.
    if (!Globals::flag) {
        Globals::sound = true;
        Globals::music = true;
    }
    if (engine::GameObject* camera = engine().find("Main Camera")) {
        if (auto* source = camera->getComponent<engine::AudioSource>()) {
            if (Globals::music) {
                source->play();
            } else {
                source->stop();
            }
        }
    }
    // A server holds the tree in place of the database the settings name on their own.
    if (settings)
        engine().log().info("player data at {}", engine::quote(platform::ServiceAddresses::from(*settings).tree));
}

// Without a file store `storage` stays as it was, so callers that need it test it again after this
// call.
void FirebaseHandler::InitializeFirebase() {
    if (auto* stores = platform::services().fileStores) {
        storage = stores->defaultInstance();
    } else {
        engine().log().warning("no file store: the tile pictures cannot be downloaded");
    }
}

// Turns storageLocation into a reference, so the location must be set before the call. A full URL
// picks its own store instance; anything else is taken as a path in the default instance.
platform::FileStoreReference FirebaseHandler::GetStorageReference() {
    auto* stores = platform::services().fileStores;
    for (const char* scheme : {"gs://", "http://", "https://"}) {
        // rfind from position 0 can match only at the very start, which makes this a prefix test.
        if (stores && storageLocation.rfind(scheme, 0) == 0) {
            // The instance for "scheme://host", and a reference from the whole URL.
            const std::size_t hostStart = std::string(scheme).size();
            const std::size_t hostEnd = storageLocation.find('/', hostStart);
            const std::string instance = storageLocation.substr(0, hostEnd);
            return stores->instance(instance)->referenceFromUrl(storageLocation);
        }
    }
    if (!storage) InitializeFirebase();
    // The caller gets a reference that carries the error rather than a null to check for, so it
    // can go on and ask for the task.
    if (!storage)
        return platform::FileStoreReference::refused({platform::FileStoreErrorCode::Unavailable, "no file store"});
    return storage->reference(storageLocation);
}

// ---------------------------------------------------------------- downloads

engine::Routine FirebaseHandler::test() { return downloadPass(Pass::Full); }

// These names must match the ones given to startRoutine, "test" being started by DownloadTextures.
// A new download routine has to be added here, or two passes could write the cache at once.
bool FirebaseHandler::downloadRunning() const {
    return isRoutineRunning("test") || isRoutineRunning("DownloadingPngsUsingURL") || isRoutineRunning("repair");
}

// Fetches just what the cache lacks, with the bar shown; a call while a download runs does
// nothing.
void FirebaseHandler::DownloadPngsFromFirebase() {
    if (downloadRunning()) return;
    if (!storage) InitializeFirebase();
    startRoutine("DownloadingPngsUsingURL", DownloadingPngsUsingURL());
}

engine::Routine FirebaseHandler::DownloadingPngsUsingURL() { return downloadPass(Pass::Missing); }

// The same missing-only pass without bar, note or buttons, so the player can go on meanwhile.
void FirebaseHandler::RepairInBackground() {
    if (downloadRunning()) return;
    if (!storage) InitializeFirebase();
    startRoutine("repair", downloadPass(Pass::Background));
}

// Gives up the shown downloads but keeps the pictures already saved. The "DownloadStatus"
// preference is not written here, so a download that never completed is taken up again at the next
// start.
void FirebaseHandler::GoOnWithoutMissingPictures() {
    // Stopping a routine destroys its locals, and through CancelOnExit in downloadPass that also
    // cancels the web run.
    stopRoutine("test");
    stopRoutine("DownloadingPngsUsingURL");
    storageLocation = MyStorageBucket;
    operationInProgress = false;
    const auto missing = missingPictures(engine().paths().persistentData);
    engine().log().info("going on with {} numbered tile faces; the pictures are downloaded again at the next start",
                        missing.size());
    showChoice(false);
    if (loadingNote) loadingNote->text.clear();
    if (loadingBar) loadingBar->setActive(false);
}

// Runs in three stages: choose the numbers and set up the bar, resolve the addresses without a
// pause, then wait for arrivals and sum up. Failures of single pictures never end the pass; they
// show up in the final count of missing files.
engine::Routine FirebaseHandler::downloadPass(Pass pass) {
    const auto& paths = engine().paths();
    const bool shown = pass != Pass::Background;
    std::vector<int> wanted;
    if (pass == Pass::Full) {
        for (int n = 1; n <= kTilePictureCount; ++n) wanted.push_back(n);
    } else {
        // Counted from the files on disk, so pictures saved by an interrupted pass are not fetched
        // again.
        wanted = missingPictures(paths.persistentData);
    }
    // The bar shows what the cache holds: from empty for a full download, else from the
    // pictures already there; one step for each picture that arrives.
    float arrived = static_cast<float>(kTilePictureCount - static_cast<int>(wanted.size()));
    if (shown) {
        if (loadingNote) loadingNote->text.clear();
        showChoice(false);
        if (loadingBar) loadingBar->setActive(true);
        // With 5 pictures missing of 32 the bar starts at 27/32. With none missing it is full at
        // once, and this call already completes the download.
        showProgress(arrived);
    }

    const auto* settings = platform::services().settings;
    engine::WebRequestOptions options;
    // The addresses come from the game's own file store: its local folder or its web server.
    options.allowedSchemes = {"http", "https", "file"};
    double deadlineSeconds = 120;
    // Without settings the request options keep their own defaults and the deadline stays at 120
    // seconds.
    if (settings) {
        options.connectTimeoutSeconds = settings->downloadConnectTimeoutSeconds;
        options.timeoutSeconds = settings->downloadTimeoutSeconds;
        options.maxBytes = static_cast<std::size_t>(settings->downloadMaxBytes);
        deadlineSeconds = settings->downloadDeadlineSeconds;
    }
    // Real time, not game time: a store that never answers holds the frames themselves.
    using Clock = PictureDownloadRun::Clock;
    // The cap keeps the conversion from overflowing: 1e9 seconds are 1e18 nanoseconds, which still
    // fit a signed 64-bit count of about 9.2e18.
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(std::min(deadlineSeconds, 1e9)));
    Shortfall shortfall;

    // Every address is worked out here and now: waiting a frame for each would cost more
    // than the picture itself. A location the store refuses is skipped, the bar not moving.
    std::vector<PictureDownloadRun::Wanted> pictures;
    for (int n : wanted) {
        storageLocation = MyStorageBucket + std::to_string(n) + ".png";
        auto task = GetStorageReference().downloadUrlNow();
        // Put back before the error check, so the base location is restored on the skipping path
        // as well.
        storageLocation = MyStorageBucket;
        // The result is read only after this check. A refused picture never reaches the run, but
        // its file is still absent and so counts as missing at the end.
        if (task->isFaulted() || task->isCanceled()) {
            DisplayStorageException(task->error());
            continue;
        }
        pictures.push_back({n, task->result()});
    }

    // One after another on a web worker, over one connection; the bar moves here, a
    // thirty-second for each picture that arrives.
    auto run = std::make_shared<PictureDownloadRun>(std::move(pictures), options, deadline, paths.persistentData,
                                                    engine().log());
    // Lives in the coroutine's frame, so its destructor runs on every way out, including a stop
    // while the loop below is suspended. On a normal end the run is already over when it is
    // cancelled.
    struct CancelOnExit {
        std::shared_ptr<PictureDownloadRun> run;
        ~CancelOnExit() { run->cancel(); }  // the routine was stopped or its object destroyed
    } cancelOnExit{run};
    engine().web().runInSequence(run);
    PictureDownloadRun::WaitForNews news(*run);
    for (bool over = false; !over;) {
        co_await news;
        over = run->isOver();  // before the arrivals, so that none comes after the last look
        for (const auto& arrival : run->takeArrivals()) {
            using Outcome = PictureDownloadRun::Arrival::Outcome;
            if (arrival.outcome == Outcome::NotDownloaded) {
                // A body that is not a picture is the store's fault, like an error status.
                if (pass != Pass::Full) engine().log().warning("Error: " + arrival.error);
                continue;
            }
            if (arrival.outcome == Outcome::NotSaved) {
                lastSaveError_ = arrival.error;
                // The first error is the one kept for the player's note; later ones only raise the
                // count.
                if (shortfall.notSaved++ == 0) shortfall.saveError = arrival.error;
                continue;
            }
            // Reached only by pictures that were both downloaded and saved, so the bar never
            // counts one that failed.
            arrived += 1;
            if (shown) showProgress(arrived);
        }
    }
    shortfall.pastDeadline = run->pastDeadline();
    // showProgress has already announced completion, so there is no shortfall to report.
    if (status == "Complete") co_return;
    // Taken from the disk instead of the failures seen: in a full pass, a picture that failed now
    // may still have a good file from earlier.
    shortfall.missing = missingPictures(paths.persistentData).size();
    if (pass == Pass::Background) {
        if (shortfall.missing == 0) {
            engine().log().info("the picture cache is whole again");
        } else {
            engine().log().warning("{} tile pictures are still missing; numbered faces stand in for them",
                                   shortfall.missing);
        }
    } else if (shortfall.missing == 0) {
        // Completes a pass whose bar stopped short. If one of 32 downloads failed but its older
        // file is good, the bar stands at 31/32 while nothing is missing.
        showProgress(static_cast<float>(kTilePictureCount));
    } else {
        tellMissing(shortfall);
    }
}

engine::GameObject* FirebaseHandler::fillObject() const { return loadingBar ? loadingBar->findChild("fill") : nullptr; }

// Takes a number of pictures, not a fraction, and is also where a shown download becomes complete.
void FirebaseHandler::showProgress(float val) {
    engine::GameObject* fill = fillObject();
    auto* image = fill ? fill->getComponent<engine::Image>() : nullptr;
    if (!image) return;
    // The factor is 1/32, exact in binary, so 32 pictures give exactly 1 and pass the check below,
    // while 31 give 0.96875.
    image->fillAmount = std::min(1.0f, val * 0.03125f);
    if (image->fillAmount < 1 || status == "Complete") return;
    // Full is not enough: every picture must be in the cache and decode.
    if (!missingPictures(engine().paths().persistentData).empty()) return;
    // Set before the handlers run, so a handler that leads back here returns at the check above
    // and nobody is notified twice.
    status = "Complete";
    engine().preferences().setString("DownloadStatus", "Complete");
    // Handlers may run while the full bar is still visible.
    auto handlers = DownloadComplete;
    // The loop goes over a copy, so a handler may subscribe another one without upsetting the
    // iteration.
    for (auto& handler : handlers) handler();
    if (loadingBar) loadingBar->setActive(false);
    // ShowLoading adds to whatever fill it finds, so the bar is left empty for its next use.
    image->fillAmount = 0;
}

void FirebaseHandler::showChoice(bool shown) {
    if (retryButton) retryButton->setActive(shown);
    if (continueButton) continueButton->setActive(shown);
}

// Picks one reason for the note, in order of precedence: a failed save, then the deadline, then a
// plain download failure. The count shown is that of the pictures absent from the cache.
void FirebaseHandler::tellMissing(const Shortfall& shortfall) {
    const std::size_t missing = shortfall.missing;
    const std::string count = std::to_string(missing);
    std::string note;
    if (shortfall.notSaved > 0) {
        // Not the network's fault: another try over the same connection would fail the same way.
        const auto folder = engine().paths().persistentData / "Textures";
        // With an error code the file system calls report trouble as false instead of throwing,
        // and the note falls back to the saved error text.
        std::error_code ec;
        const bool folderIsAFile = std::filesystem::exists(folder, ec) && !std::filesystem::is_directory(folder, ec);
        const std::string why = folderIsAFile
                                    ? engine::fillIn(engine().translate("{} is not a folder."), {folder.string()})
                                    : shortfall.saveError + ".";
        note = engine::fillIn(engine().translatePlural("{} picture could not be saved on this device: {}",
                                                       "{} pictures could not be saved on this device: {}", missing),
                              {count, why});
        engine().log().warning("{} tile pictures could not be saved: {}", missing,
                               folderIsAFile ? folder.string() + " is not a folder" : shortfall.saveError);
    } else if (shortfall.pastDeadline) {
        note = engine::fillIn(
            engine().translatePlural(
                "{} picture could not be downloaded in time. Check your connection and try again.",
                "{} pictures could not be downloaded in time. Check your connection and try again.", missing),
            {count});
        engine().log().warning("the picture download ran past its deadline; {} tile pictures are missing", missing);
    } else {
        note = engine::fillIn(engine().translatePlural(
                                  "{} picture could not be downloaded. Check your connection and try again.",
                                  "{} pictures could not be downloaded. Check your connection and try again.", missing),
                              {count});
        engine().log().warning("{} tile pictures could not be downloaded", missing);
    }
    if (loadingNote) loadingNote->text = note;
    showChoice(true);
}

float FirebaseHandler::ShowLoading() {
    engine::GameObject* fill = fillObject();
    auto* image = fill ? fill->getComponent<engine::Image>() : nullptr;
    if (!image) return 1;  // no bar to fill: nothing to wait for
    image->fillAmount = std::min(1.0f, image->fillAmount + 0.01f);
    return image->fillAmount;
}

// Checks that the body decodes before writing, so a failed check leaves an existing file under
// `path` untouched. Returns false on either failure, with the reason in lastSaveError_.
bool FirebaseHandler::saveImage(const std::string& path, const engine::WebRequest& download) {
    // A body that is not a picture would leave a broken tile face: it is not kept.
    auto picture = download.picture();
    std::string error;
    if (!picture) {
        error = "the download is not a PNG picture";
    } else if (engine::writeFileAtomically(path, download.body(), &error, engine::FileAccess::Everyone,
                                           engine::Durability::Unflushed)) {
        // Written whole under a temporary name, then renamed: no torn file under its name.
        const auto written = loadImage(path);
        // The file is read back just for this line; if that fails the log says 0 bytes and the
        // save still counts.
        engine().log().info("saved {} ({} bytes)", path, written ? written->size() : 0);
        Globals::downloadedImgList.push_back(std::move(picture));
        return true;
    }
    engine().log().warning("Failed To Save Data to: " + backslashed(path));
    engine().log().warning("Error: " + error);
    lastSaveError_ = error;
    return false;
}

std::optional<std::vector<std::uint8_t>> FirebaseHandler::loadImage(const std::string& path) {
    const std::filesystem::path file(path);
    std::error_code ec;
    if (!std::filesystem::is_directory(file.parent_path(), ec)) {
        engine().log().warning("Directory does not exist");
        return std::nullopt;
    }
    if (!std::filesystem::exists(file, ec)) {
        engine().log().warning("File does not exist");
        return std::nullopt;
    }
    std::string error;
    auto bytes = engine::readFile(file, kMaxCachedPictureBytes, &error);
    if (!bytes) {
        engine().log().warning("Failed To Load Data from: " + backslashed(path));
        engine().log().warning("Error: " + error);
    }
    return bytes;
}

// Logs the size of picture 1's cached file, or 0 when it cannot be read; no file is changed or
// removed.
void FirebaseHandler::ClearPath() {
    const auto bytes = loadImage(cachedPicturePath(engine().paths().persistentData, 1).string());
    engine().log().info("Length===>{}", bytes ? bytes->size() : 0);
}

// Only logs the message; what to do about the failure is left to the caller, and downloadPass goes
// on with the next picture.
void FirebaseHandler::DisplayStorageException(const platform::FileStoreError& error) {
    engine().log().info("file store: {}", error.message);
}
