#pragma once
// What the picture-download tests share: the real "MenuScene" on a headless engine whose
// frames wait for the file store and the web requests (as the console's do), with the
// file store built from the settings as the app builds it, and helpers that read the
// loading screen, the preference and the picture cache the way a player (or a support
// engineer with a shell) would see them.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "content/DownloadTextures.h"
#include "content/FirebaseHandler.h"
#include "engine/AtomicFile.h"
#include "engine/Png.h"
#include "engine/Preferences.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "platform/ServicesScope.h"
#include "platform/Settings.h"
#include "platform/filestore/FileStores.h"
#include "scenes/AllScenes.h"
#include "screens/UIHandller.h"
#include "state/Globals.h"
#include "support/ShippedAssets.h"
#include "support/TempFolder.h"
#include "support/game/HeadlessWorld.h"

namespace picturestest {

using Bytes = std::vector<std::uint8_t>;

using testsupport::pictureName;
using testsupport::shippedPictures;
inline Bytes shippedBytes(int n) {
    return engine::readFile(shippedPictures() / pictureName(n), 64 << 20).value_or(Bytes{});
}

/// The game's folders, beside the shipped streaming assets; they come before the world that runs on them.
struct PictureFolders {
    testsupport::TempFolder gameFolder{"pictures"};
    engine::Paths paths = gameFolder.enginePaths(testsupport::shippedStreamingAssets());
};

class MenuPicturesTest : public ::testing::Test, protected PictureFolders, protected testsupport::HeadlessWorld {
protected:
    MenuPicturesTest() : HeadlessWorld("pictures-world", {.paths = paths}) {}

    platform::Settings settings;
    /// Where the local file store finds the bucket's "Images/"; a test may point it elsewhere.
    std::filesystem::path storeFolder = shippedPictures();
    std::unique_ptr<platform::FileStores> stores;
    std::optional<platform::ServicesScope> services;  // while the game runs
    /// As the console runs them; off, a frame goes on while a download is under way, as in the window.
    bool framesWaitForServices = true;

    ~MenuPicturesTest() override { quit(); }

    /// A start of the game: fresh globals, the file store from the settings, the menu
    /// scene built (its image check has run). The data folder is kept from earlier starts.
    void startMenu() {
        startEngine();
        ASSERT_TRUE(engine.loadSceneNow("MenuScene"));
    }
    /// The same without a scene loaded yet.
    void startEngine() {
        quit();
        stores = std::make_unique<platform::FileStores>(
            platform::FileStoreSettings{settings.storageBucket, settings.storageHttpBase, storeFolder}, log);
        services.emplace(platform::Services{.settings = &settings, .fileStores = stores.get()});
        restart(7, framesWaitForServices);
        engine.addIdleProbe([this] { return stores->idle(); });
        scenes::registerScenes(engine);
    }

    /// The game ends: the scene and the file store are gone (an engine that runs nothing is
    /// left), the data folder stays.
    void quit() {
        restart(7, framesWaitForServices);
        services.reset();
        stores.reset();
        Globals::reset();
    }

    /// What an earlier run left in the preference store (before the next startMenu).
    void storeFlag(const std::string& value) {
        engine::Preferences(paths.persistentData / "prefs.json", log).setString("DownloadStatus", value);
    }

    // --- what the screen shows ----------------------------------------------------------
    FirebaseHandler& pictures() { return *engine.find("Loader")->getComponent<FirebaseHandler>(); }
    UIHandller& ui() { return *engine.find("UIHandler")->getComponent<UIHandller>(); }
    engine::GameObject& bar() { return *pictures().loadingBar; }
    float fill() { return bar().findChild("fill")->getComponent<engine::Image>()->fillAmount; }
    bool signInShown() { return ui().SignInPanel->activeSelf(); }
    bool menuShown() { return ui().MenuPanel->activeSelf(); }
    bool loadingShown() { return ui().loadingPanel->activeSelf(); }
    const std::string& note() { return pictures().loadingNote->text; }
    bool retryShown() { return pictures().retryButton->activeInScene(); }
    bool playAnywayShown() { return pictures().continueButton->activeInScene(); }
    void press(engine::GameObject& button) {
        engine.queuePress(*button.getComponent<engine::Button>());
        engine.runFrame();
    }
    void pressRetry() { press(*pictures().retryButton); }
    void pressPlayAnyway() { press(*pictures().continueButton); }
    bool downloading() {
        return pictures().isRoutineRunning("test") || pictures().isRoutineRunning("DownloadingPngsUsingURL") ||
               pictures().isRoutineRunning("repair");
    }
    std::string downloadStatus() { return engine.preferences().getString("DownloadStatus"); }
    void step(double seconds) { engine.runFrames(static_cast<std::uint64_t>(seconds * 60.0 + 0.5)); }

    /// Run frames until the download routine has ended, checking the cache after each one
    /// (unless the test damaged it on purpose).
    void runDownload(bool checkEachFrame = true) {
        for (int frame = 0; frame < 1000 && downloading(); ++frame) {
            engine.runFrame();
            if (checkEachFrame) expectNothingTorn();
        }
        ASSERT_FALSE(downloading()) << "the download did not end";
    }

    // --- the cache on disk --------------------------------------------------------------
    std::filesystem::path textures() const { return paths.persistentData / "Textures"; }
    std::filesystem::path cached(int n) const { return textures() / pictureName(n); }
    void fillCache(const std::set<int>& except = {}) { testsupport::copyShippedPictures(textures(), except); }
    void writeCached(int n, const Bytes& bytes) { ASSERT_TRUE(engine::writeFileAtomically(cached(n), bytes)); }

    /// Every file under the cache is a picture named by number that decodes: no torn
    /// download and no temporary is ever left where the board would look.
    void expectNothingTorn() {
        std::error_code ec;
        if (!std::filesystem::is_directory(textures(), ec)) return;
        for (const auto& entry : std::filesystem::directory_iterator(textures())) {
            const std::string name = entry.path().filename().string();
            const std::string stem = entry.path().stem().string();
            const bool digits =
                std::all_of(stem.begin(), stem.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
            const bool numbered = entry.path().extension() == ".png" && !stem.empty() && digits;
            EXPECT_TRUE(numbered) << "stray file in the cache: " << name;
            const auto bytes = engine::readFile(entry.path(), 64 << 20);
            EXPECT_TRUE(bytes && engine::decodePng(*bytes)) << name << " is in the cache but does not decode";
        }
    }
    /// The numbers whose cache file holds exactly the store's bytes.
    std::set<int> cachedAsShipped() {
        std::set<int> same;
        for (int n = 1; n <= 32; ++n) {
            if (engine::readFile(cached(n), 64 << 20) == shippedBytes(n)) same.insert(n);
        }
        return same;
    }
    static std::set<int> allBut(const std::set<int>& missing) {
        std::set<int> rest;
        for (int n = 1; n <= 32; ++n) {
            if (!missing.count(n)) rest.insert(n);
        }
        return rest;
    }
};

}  // namespace picturestest
