// The first start's download of the 32 shipped tile pictures from a web server on this
// machine, the way the game does it: the downloader's routine on a headless engine whose
// frames wait for the services, the addresses from the file store, the pictures one after
// another on a web worker, each checked and written to the cache (temporary file, rename),
// with the cache checked before and after. The same download in the window's rhythm, frames
// at 60 a second that do not wait, reports the frames it needs. Beside them, the floor: the
// same 32 files fetched one after another by a bare libcurl loop on one reused connection.

#include <benchmark/benchmark.h>

#include <curl/curl.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "content/FirebaseHandler.h"
#include "content/PictureCache.h"
#include "engine/AtomicFile.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/headless/HeadlessBackend.h"
#include "engine/ui/Image.h"
#include "platform/ServicesScope.h"
#include "platform/Settings.h"
#include "platform/filestore/FileStores.h"
#include "state/Globals.h"
#include "support/LocalHttpServer.h"
#include "support/ShippedAssets.h"
#include "support/TempFolder.h"

namespace {

constexpr int kPictures = 32;
const std::filesystem::path kAssets = testsupport::shippedStreamingAssets();

struct Store {
    testsupport::LocalHttpServer server;
    std::vector<std::string> urls;

    Store() {
        server.serveFolder(kAssets);
        for (int n = 1; n <= kPictures; ++n) urls.push_back(server.url("/Images/" + std::to_string(n) + ".png"));
    }
};

Store& store() {
    static Store shared;
    return shared;
}

// The game's path: one engine and scene for the whole run; each iteration starts from an
// empty cache, as a fresh install does.
struct GameDownload {
    testsupport::TempFolder folder{"picturebench"};
    engine::Log log;
    platform::Settings settings;
    std::unique_ptr<platform::FileStores> stores;
    std::optional<platform::ServicesScope> services;
    engine::HeadlessBackend backend;
    std::unique_ptr<engine::Engine> engine;
    FirebaseHandler* handler = nullptr;
    engine::Image* fill = nullptr;

    explicit GameDownload(bool framesWaitForServices = true) {
        settings.storageHttpBase = store().server.url("");
        stores = std::make_unique<platform::FileStores>(
            platform::FileStoreSettings{settings.storageBucket, settings.storageHttpBase, kAssets / "Images"}, log);
        services.emplace(platform::Services{.settings = &settings, .fileStores = stores.get()});
        engine = std::make_unique<engine::Engine>(
            backend, log,
            engine::EngineOptions{{folder / "data", folder / "cache", kAssets}, 7, framesWaitForServices});
        engine->addIdleProbe([this] { return stores->idle(); });
        engine->registerScene("PictureBench", [](engine::GameObject& root) {
            auto& bar = root.addChild("LoadingBar");
            bar.addChild("fill").addComponent<engine::Image>().fillAmount = 0;
            root.addChild("Loader").addComponent<FirebaseHandler>().loadingBar = &bar;
        });
        engine->loadSceneNow("PictureBench");
        engine->runFrame();
        handler = engine->find("Loader")->getComponent<FirebaseHandler>();
        fill = handler->loadingBar->findChild("fill")->getComponent<engine::Image>();
    }
    ~GameDownload() {
        engine.reset();
        services.reset();
        stores.reset();
        Globals::reset();
    }

    void forgetTheCache() {
        std::filesystem::remove_all(folder / "data" / "Textures");
        Globals::downloadedImgList.clear();
        handler->status.clear();
        handler->loadingBar->setActive(true);
        fill->fillAmount = 0;
    }
    /// The retry's routine: the same steps as the first start's, for every missing picture.
    /// Paced, each frame starts on the next sixtieth of a second, as on a display.
    int download(bool paced = false) {
        using Clock = std::chrono::steady_clock;
        const auto frame = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 60));
        auto next = Clock::now();
        handler->DownloadPngsFromFirebase();
        int frames = 0;
        while (handler->isRoutineRunning("DownloadingPngsUsingURL")) {
            if (paced) {
                next += frame;
                std::this_thread::sleep_until(next);
            }
            engine->runFrame();
            ++frames;
        }
        return frames;
    }
};

void BM_PictureDownload32ThroughTheGame(benchmark::State& state) {
    GameDownload game;
    int frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        game.forgetTheCache();
        state.ResumeTiming();
        frames = game.download();
        if (game.handler->status != "Complete") state.SkipWithError("the download did not complete");
    }
    state.counters["frames"] = frames;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPictures));
}
BENCHMARK(BM_PictureDownload32ThroughTheGame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The window's frames do not wait: the bar is drawn 60 times a second while the pictures come.
void BM_PictureDownload32InTheWindowAt60Fps(benchmark::State& state) {
    GameDownload game(/*framesWaitForServices=*/false);
    int frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        game.forgetTheCache();
        state.ResumeTiming();
        frames = game.download(/*paced=*/true);
        if (game.handler->status != "Complete") state.SkipWithError("the download did not complete");
    }
    state.counters["frames"] = frames;
}
BENCHMARK(BM_PictureDownload32InTheWindowAt60Fps)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
    auto& body = *static_cast<std::vector<char>*>(user);
    body.insert(body.end(), data, data + size * count);
    return size * count;
}

// The floor: no engine, no store, no decode, no disk; one handle whose connection stays open.
void BM_PictureDownload32BareCurlOneConnection(benchmark::State& state) {
    const auto& urls = store().urls;
    CURL* easy = curl_easy_init();
    std::vector<char> body;
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    for (auto _ : state) {
        for (const auto& url : urls) {
            body.clear();
            curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
            long status = 0;
            if (curl_easy_perform(easy) != CURLE_OK ||
                curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200 || body.empty()) {
                state.SkipWithError("a download failed");
            }
        }
    }
    curl_easy_cleanup(easy);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPictures));
}
BENCHMARK(BM_PictureDownload32BareCurlOneConnection)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same loop that also does the disk work any cache must: each body written under a
// temporary name and renamed (not flushed) into a folder made afresh, and one flushed write
// of a small file at the end, as the flag that marks the cache complete. What the game's
// path costs beyond the bare loop, the disk included, shows against this.
void BM_PictureDownload32BareCurlWithCacheWrites(benchmark::State& state) {
    const auto& urls = store().urls;
    testsupport::TempFolder folder("curlcachebench");
    CURL* easy = curl_easy_init();
    std::vector<char> body;
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(folder / "Textures");
        state.ResumeTiming();
        for (std::size_t i = 0; i < urls.size(); ++i) {
            body.clear();
            curl_easy_setopt(easy, CURLOPT_URL, urls[i].c_str());
            long status = 0;
            if (curl_easy_perform(easy) != CURLE_OK ||
                curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200 || body.empty()) {
                state.SkipWithError("a download failed");
            }
            const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
            if (!engine::writeFileAtomically(folder / "Textures" / (std::to_string(i + 1) + ".png"), bytes, nullptr,
                                             engine::FileAccess::Everyone, engine::Durability::Unflushed)) {
                state.SkipWithError("a cache write failed");
            }
        }
        if (!engine::writeFileAtomically(folder / "flag.json", std::string_view("{\"DownloadStatus\":\"Complete\"}"))) {
            state.SkipWithError("the flag was not written");
        }
    }
    curl_easy_cleanup(easy);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPictures));
}
BENCHMARK(BM_PictureDownload32BareCurlWithCacheWrites)->Unit(benchmark::kMillisecond)->UseRealTime();

// Two parts of the game's path on their own, to show where its time goes: the 32 cache
// writes (temporary file and rename, not flushed) and one check of the whole cache (read
// every file and its chunks' checksums; the download runs it before and once the bar is full).
struct CacheFolder {
    testsupport::TempFolder folder{"picturecachebench"};
    std::vector<std::vector<std::uint8_t>> pictures;

    CacheFolder() {
        for (int n = 1; n <= kPictures; ++n) {
            const auto file = kAssets / "Images" / (std::to_string(n) + ".png");
            pictures.push_back(engine::readFile(file, 64 << 20).value_or(std::vector<std::uint8_t>{}));
        }
    }
    bool writeAll() const {
        bool written = true;
        for (int n = 1; n <= kPictures; ++n) {
            const auto& bytes = pictures[static_cast<std::size_t>(n - 1)];
            written = engine::writeFileAtomically(cachedPicturePath(folder, n), bytes, nullptr,
                                                  engine::FileAccess::Everyone, engine::Durability::Unflushed) &&
                      written;
        }
        return written;
    }
};

void BM_PictureCacheWrite32(benchmark::State& state) {
    CacheFolder cache;
    for (auto _ : state) {
        if (!cache.writeAll()) state.SkipWithError("a cache write failed");
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPictures));
}
BENCHMARK(BM_PictureCacheWrite32)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PictureCacheCheck32(benchmark::State& state) {
    CacheFolder cache;
    if (!cache.writeAll()) state.SkipWithError("a cache write failed");
    for (auto _ : state) {
        if (!missingPictures(cache.folder).empty()) state.SkipWithError("the cache is not whole");
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPictures));
}
BENCHMARK(BM_PictureCacheCheck32)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
