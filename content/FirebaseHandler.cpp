#include "content/FirebaseHandler.h"

#include <algorithm>
#include <filesystem>

#include "content/PictureCache.h"
#include "engine/AtomicFile.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Picture.h"
#include "engine/Preferences.h"
#include "engine/WebClient.h"
#include "engine/WebRequest.h"
#include "engine/ui/AudioSource.h"
#include "engine/ui/Image.h"
#include "platform/Services.h"
#include "platform/Settings.h"
#include "platform/filestore/FileStore.h"
#include "platform/filestore/FileStoreReference.h"
#include "platform/filestore/FileStoreTask.h"
#include "platform/filestore/FileStores.h"
#include "state/Globals.h"

namespace {
std::string backslashed(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}
}  // namespace

// ---------------------------------------------------------------- the wait object

FirebaseHandler::WaitForTaskCompletion::WaitForTaskCompletion(std::shared_ptr<platform::FileStoreTask> request,
                                                              FirebaseHandler& owner)
    : task(std::move(request)), handler(&owner) {
    owner.previousTask = task;
    owner.operationInProgress = true;
}

bool FirebaseHandler::WaitForTaskCompletion::keepWaiting() {
    if (!task->isCompleted()) return true;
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
    if (settings) engine().log().info("player data at {}", engine::quote(settings->treeDatabaseUrl));
}

void FirebaseHandler::InitializeFirebase() {
    if (auto* stores = platform::services().fileStores) {
        storage = stores->defaultInstance();
    } else {
        engine().log().warning("no file store: the tile pictures cannot be downloaded");
    }
}

platform::FileStoreReference FirebaseHandler::GetStorageReference() {
    auto* stores = platform::services().fileStores;
    for (const char* scheme : {"gs://", "http://", "https://"}) {
        if (stores && storageLocation.rfind(scheme, 0) == 0) {
            // The instance for "scheme://host", and a reference from the whole URL.
            const std::size_t hostStart = std::string(scheme).size();
            const std::size_t hostEnd = storageLocation.find('/', hostStart);
            const std::string instance = storageLocation.substr(0, hostEnd);
            return stores->instance(instance)->referenceFromUrl(storageLocation);
        }
    }
    if (!storage) InitializeFirebase();
    if (!storage)
        return platform::FileStoreReference::refused({platform::FileStoreErrorCode::Unavailable, "no file store"});
    return storage->reference(storageLocation);
}

// ---------------------------------------------------------------- downloads

engine::Routine FirebaseHandler::test() { return downloadMissing(false); }

void FirebaseHandler::DownloadPngsFromFirebase() {
    if (isRoutineRunning("test") || isRoutineRunning("DownloadingPngsUsingURL")) return;
    if (!storage) InitializeFirebase();
    startRoutine("DownloadingPngsUsingURL", DownloadingPngsUsingURL());
}

engine::Routine FirebaseHandler::DownloadingPngsUsingURL() { return downloadMissing(true); }

engine::Routine FirebaseHandler::downloadMissing(bool logErrors) {
    const auto& paths = engine().paths();
    const std::vector<int> missing = missingPictures(paths.persistentData);
    if (loadingNote) loadingNote->text.clear();
    if (retryButton) retryButton->setActive(false);
    if (loadingBar) loadingBar->setActive(true);
    // The bar counts the pictures already cached, then one step per picture fetched now.
    float done = static_cast<float>(kTilePictureCount - static_cast<int>(missing.size()));
    showProgress(done);

    const auto* settings = platform::services().settings;
    engine::WebRequestOptions options;
    // The addresses come from the game's own file store: its local folder or its web server.
    options.allowedSchemes = {"http", "https", "file"};
    options.decodePicture = true;
    if (settings) {
        options.connectTimeoutSeconds = settings->downloadConnectTimeoutSeconds;
        options.timeoutSeconds = settings->downloadTimeoutSeconds;
        options.maxBytes = static_cast<std::size_t>(settings->downloadMaxBytes);
    }

    for (int n : missing) {
        storageLocation = MyStorageBucket + std::to_string(n) + ".png";
        auto task = GetStorageReference().requestDownloadUrl();
        WaitForTaskCompletion urlReady(task, *this);
        co_await urlReady;
        storageLocation = MyStorageBucket;
        if (task->isFaulted() || task->isCanceled()) continue;  // the bar does not move for n

        auto download = engine().web().get(task->result(), options);
        engine::WaitForDone downloaded(*download);
        co_await downloaded;
        if (download->error().empty()) {
            saveImage(cachedPicturePath(paths.persistentData, n).string(), *download);
        } else if (logErrors) {
            engine().log().warning("Error: " + download->error());
        }
        done += 1;
        showProgress(done);
    }
    if (status != "Complete") {
        const auto stillMissing = missingPictures(paths.persistentData);
        if (stillMissing.empty()) {
            showProgress(static_cast<float>(kTilePictureCount));
        } else {
            tellMissing(stillMissing.size());
        }
    }
}

engine::GameObject* FirebaseHandler::fillObject() const { return loadingBar ? loadingBar->findChild("fill") : nullptr; }

void FirebaseHandler::showProgress(float val) {
    engine::GameObject* fill = fillObject();
    auto* image = fill ? fill->getComponent<engine::Image>() : nullptr;
    if (!image) return;
    image->fillAmount = std::min(1.0f, val * 0.03125f);
    if (image->fillAmount < 1 || status == "Complete") return;
    // Full is not enough: every picture must be in the cache and decode.
    if (!missingPictures(engine().paths().persistentData).empty()) return;
    status = "Complete";
    engine().preferences().setString("DownloadStatus", "Complete");
    // Handlers may run while the full bar is still visible.
    auto handlers = DownloadComplete;
    for (auto& handler : handlers) handler();
    if (loadingBar) loadingBar->setActive(false);
    image->fillAmount = 0;
}

void FirebaseHandler::tellMissing(std::size_t missing) {
    engine().log().warning("{} tile pictures could not be downloaded", missing);
    if (loadingNote) {
        loadingNote->text = std::to_string(missing) + (missing == 1 ? " picture" : " pictures") +
                            " could not be downloaded. Check your connection and try again.";
    }
    if (retryButton) retryButton->setActive(true);
}

float FirebaseHandler::ShowLoading() {
    engine::GameObject* fill = fillObject();
    auto* image = fill ? fill->getComponent<engine::Image>() : nullptr;
    if (!image) return 1;  // no bar to fill: nothing to wait for
    image->fillAmount = std::min(1.0f, image->fillAmount + 0.01f);
    return image->fillAmount;
}

bool FirebaseHandler::saveImage(const std::string& path, const engine::WebRequest& download) {
    // A body that is not a picture would leave a broken tile face: it is not kept.
    auto picture = download.picture();
    std::string error;
    if (!picture) {
        error = "the download is not a PNG picture";
    } else if (engine::writeFileAtomically(path, download.body(), &error)) {
        // Written whole under a temporary name, then renamed: no torn file under its name.
        const auto written = loadImage(path);
        engine().log().info("saved {} ({} bytes)", path, written ? written->size() : 0);
        Globals::downloadedImgList.push_back(std::move(picture));
        return true;
    }
    engine().log().warning("Failed To Save Data to: " + backslashed(path));
    engine().log().warning("Error: " + error);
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
    auto bytes = engine::readFile(file, &error);
    if (!bytes) {
        engine().log().warning("Failed To Load Data from: " + backslashed(path));
        engine().log().warning("Error: " + error);
    }
    return bytes;
}

void FirebaseHandler::ClearPath() {
    const auto bytes = loadImage(cachedPicturePath(engine().paths().persistentData, 1).string());
    engine().log().info("Length===>{}", bytes ? bytes->size() : 0);
}

void FirebaseHandler::DisplayStorageException(const platform::FileStoreError& error) {
    engine().log().info("file store: {}", error.message);
}
