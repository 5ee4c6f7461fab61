// The tile pictures through the console of the real game: the first start downloads them
// between two frames of the console and then offers sign-in, a later start
// shows the timed bar instead, and a web store that fails some pictures gets a note and a
// retry that completes the cache, with nothing torn left on disk.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/AtomicFile.h"
#include "engine/Png.h"
#include "support/GameProcess.h"
#include "support/LocalHttpServer.h"
#include "support/TempFolder.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

const std::filesystem::path kAssets = std::filesystem::path(LUMAPIP_BINARY_DIR) / "StreamingAssets";

std::string pictureName(int n) { return std::to_string(n) + ".png"; }

/// The numbers whose cache file holds exactly the store's bytes; fails the test for any
/// file in the cache that is not a numbered picture that decodes.
std::set<int> cachedAsShipped(const std::filesystem::path& dataDir) {
    const auto textures = dataDir / "Textures";
    std::error_code ec;
    if (std::filesystem::is_directory(textures, ec)) {
        for (const auto& entry : std::filesystem::directory_iterator(textures)) {
            const auto bytes = engine::readFile(entry.path(), 64 << 20);
            EXPECT_TRUE(entry.path().extension() == ".png" && bytes && engine::decodePng(*bytes))
                << entry.path().filename() << " is torn or not a picture";
        }
    }
    std::set<int> same;
    for (int n = 1; n <= 32; ++n) {
        const auto cached = engine::readFile(textures / pictureName(n), 64 << 20);
        if (cached && cached == engine::readFile(kAssets / "Images" / pictureName(n), 64 << 20)) same.insert(n);
    }
    return same;
}

std::set<int> allBut(const std::set<int>& missing) {
    std::set<int> rest;
    for (int n = 1; n <= 32; ++n) {
        if (!missing.count(n)) rest.insert(n);
    }
    return rest;
}

TEST(PictureDownload, FirstStartDownloadsEveryPictureAndALaterStartShowsTheTimedBar) {
    const testsupport::TempFolder dir("data");
    constexpr int kFrames = 100;
    std::vector<std::string> script;
    for (int i = 0; i < kFrames; ++i) {
        script.insert(script.end(), {"object LoadingBar/fill", "prefs", "frames 1"});
    }
    script.push_back("panels");
    auto first = testsupport::runScript(dir, script);
    ASSERT_EQ(first.exitStatus, 0);
    ASSERT_EQ(first.answers.size(), script.size());

    // The console's frames wait for the download, which runs on without a frame between
    // pictures: the bar goes from empty to done between two frames, never back.
    std::size_t framesShown = 0;
    bool finished = false;
    for (int frame = 0; frame < kFrames; ++frame) {
        const auto& bar = first.answerTo("object LoadingBar/fill", frame);
        const auto& prefs = first.answerTo("prefs", frame);
        if (bar["activeInScene"]) {
            ASSERT_FALSE(finished) << "the bar came back";
            EXPECT_FALSE(prefs.contains("DownloadStatus")) << "marked complete at " << bar["fill"];
            EXPECT_EQ(bar["fill"], 0.0);
            ++framesShown;
        } else {
            finished = true;
            EXPECT_EQ(bar["fill"], 0.0);
            EXPECT_EQ(prefs["DownloadStatus"], "Complete");
        }
    }
    ASSERT_TRUE(finished);
    EXPECT_LE(framesShown, 2u);
    EXPECT_EQ(first.answerTo("panels")["SignInPanel"], true);
    EXPECT_EQ(first.answerTo("panels")["MenuPanel"], false);
    EXPECT_EQ(cachedAsShipped(dir), allBut({}));

    const auto written = std::filesystem::last_write_time(dir / "Textures" / "1.png");
    auto later = testsupport::runScript(
        dir, {"step 5", "object LoadingBar/fill", "step 4.9", "panels", "step 0.2", "panels", "prefs", "log"});
    ASSERT_EQ(later.exitStatus, 0);
    ASSERT_EQ(later.answers.size(), 8u);
    EXPECT_NEAR(later.answerTo("object LoadingBar/fill")["fill"].get<double>(), 0.5, 1e-4);
    EXPECT_EQ(later.answerTo("panels", 0)["SignInPanel"], false);  // 9.9 s
    EXPECT_EQ(later.answerTo("panels", 0)["loadingPanel"], true);
    EXPECT_EQ(later.answerTo("panels", 1)["SignInPanel"], true);  // 10.1 s
    EXPECT_EQ(later.answerTo("panels", 1)["loadingPanel"], false);
    EXPECT_EQ(later.answerTo("prefs")["DownloadStatus"], "Complete");
    for (const auto& line : later.answerTo("log")["lines"]) {
        EXPECT_EQ(line.get<std::string>().find("saved "), std::string::npos) << line;
    }
    EXPECT_EQ(std::filesystem::last_write_time(dir / "Textures" / "1.png"), written);
    EXPECT_EQ(cachedAsShipped(dir), allBut({}));
}

TEST(PictureDownload, AFailingWebStoreIsToldToThePlayerAndTheRetryCompletesTheCache) {
    testsupport::LocalHttpServer server;
    server.serveFolder(kAssets);
    server.fail("/Images/4.png", testsupport::Fault::status(404));
    server.fail("/Images/13.png", testsupport::Fault::status(500));
    server.fail("/Images/22.png", testsupport::Fault::closeAfter(300));
    server.fail("/Images/32.png", testsupport::Fault::delay(2s));  // past the timeout below
    const testsupport::TempFolder folder("pictures");
    const auto dir = folder / "data";
    const auto settings = folder / "web-store.json";
    std::ofstream(settings) << R"({"storageHttpBase": ")" << server.url("") << R"(", "downloadTimeoutSeconds": 0.5})";

    testsupport::Conversation game(dir, {"--settings", settings.string()});
    game.ask("frames 150");
    EXPECT_EQ(game.ask("object Note")["text"],
              "4 pictures could not be downloaded. Check your connection and try again.");
    EXPECT_EQ(game.ask("object Retry")["activeInScene"], true);
    EXPECT_FALSE(game.ask("prefs").contains("DownloadStatus"));
    EXPECT_EQ(game.ask("panels")["SignInPanel"], false);
    EXPECT_EQ(cachedAsShipped(dir), allBut({4, 13, 22, 32}));

    server.clearFaults();
    EXPECT_EQ(game.ask("press Retry")["pressed"], "Retry");
    game.ask("frames 100");
    const auto panels = game.ask("panels");
    EXPECT_EQ(panels["SignInPanel"], true);
    EXPECT_EQ(panels["MenuPanel"], false);
    EXPECT_EQ(game.ask("prefs")["DownloadStatus"], "Complete");
    EXPECT_EQ(game.ask("object Retry")["activeInScene"], false);
    EXPECT_EQ(game.ask("object Note")["text"], "");
    EXPECT_EQ(cachedAsShipped(dir), allBut({}));
    for (int n = 1; n <= 32; ++n) {
        const bool failed = n == 4 || n == 13 || n == 22 || n == 32;
        EXPECT_EQ(server.requestCount("/Images/" + pictureName(n)), failed ? 2 : 1) << n;
    }
    EXPECT_EQ(game.ask("quit")["quit"], true);
    EXPECT_EQ(game.finish(), 0);
}

}  // namespace
