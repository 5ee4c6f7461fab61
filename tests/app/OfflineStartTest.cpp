// Offline starts through the console of the real game: with no store to reach, the menu
// is still reached, with numbered faces standing in for the pictures that are missing.

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "engine/Log.h"
#include "engine/Preferences.h"
#include "support/GameProcess.h"
#include "support/LocalHttpServer.h"
#include "support/TempFolder.h"

namespace {

// The pictures of the build tree, from which the first test fills its cache by hand.
const std::filesystem::path kAssets = std::filesystem::path(LUMAPIP_BINARY_DIR) / "StreamingAssets";

/// Settings that point the picture store at a local address where nothing listens.
std::filesystem::path offlineSettings(const std::filesystem::path& dir) {
    // The server lives only inside the inner block: it is there to yield a real local address, and
    // its end at the closing brace comes before the game is started with that address.
    std::string address;
    {
        testsupport::LocalHttpServer gone;
        address = gone.url("");
    }
    const auto file = dir.parent_path() / "offline.json";
    // The unnamed stream closes at the end of this statement, so the settings are fully written
    // before the path is returned.
    std::ofstream(file) << R"({"storageHttpBase": ")" << address << R"("})";
    return file;
}

TEST(OfflineStart, ACacheMarkedCompleteThatLostAPictureStillReachesSignInAndThePlayersBoard) {
    const testsupport::TempFolder root{"offline"};
    const auto dir = root / "data";
    std::filesystem::create_directories(dir);
    std::filesystem::create_directories(dir / "Textures");
    for (int n = 1; n <= 32; ++n) {
        // One gap is enough: 31 of the 32 pictures are copied, while the preference set below
        // still says the download is complete.
        if (n == 7) continue;
        const std::string name = std::to_string(n) + ".png";
        std::filesystem::copy_file(kAssets / "Images" / name, dir / "Textures" / name);
    }
    {
        engine::Log quiet;
        engine::Preferences(dir / "prefs.json", quiet).setString("DownloadStatus", "Complete");
    }
    testsupport::Conversation game(dir, {"--settings", offlineSettings(dir).string()});
    // At 60 frames a second, 10.2 seconds are 10.2 x 60 = 612 frames.
    EXPECT_EQ(game.ask("step 10.2")["frame"], 612);
    auto panels = game.ask("panels");
    EXPECT_EQ(panels["SignInPanel"], true);
    EXPECT_EQ(panels["loadingPanel"], false);
    EXPECT_EQ(game.ask("press Continue")["pressed"], "Continue");
    EXPECT_EQ(game.ask("panels")["MenuPanel"], true);
    EXPECT_EQ(game.ask("play NoTimeLimit 10")["gridSize"], "Grid8x8");  // all 32 faces are dealt
    // 64 tiles are 32 pairs, so the board cannot be filled without a face for picture 7.
    EXPECT_EQ(game.ask("board")["tiles"].size(), 64u);
    EXPECT_EQ(game.ask("quit")["quit"], true);
    EXPECT_EQ(game.finish(), 0);
}

TEST(OfflineStart, AFirstStartOffersToPlayAnywayAndThatLeadsToSignIn) {
    const testsupport::TempFolder root{"offline"};
    const auto dir = root / "data";
    std::filesystem::create_directories(dir);
    testsupport::Conversation game(dir, {"--settings", offlineSettings(dir).string()});
    game.ask("frames 100");
    EXPECT_EQ(game.ask("object Note")["text"],
              "32 pictures could not be downloaded. Check your connection and try again.");
    // The data folder started empty and no picture arrived, so the bar has not moved.
    EXPECT_EQ(game.ask("object LoadingBar/fill")["fill"], 0.0);
    EXPECT_EQ(game.ask("object Retry")["activeInScene"], true);
    EXPECT_EQ(game.ask("press PlayAnyway")["pressed"], "PlayAnyway");
    const auto panels = game.ask("panels");
    EXPECT_EQ(panels["SignInPanel"], true);
    EXPECT_EQ(panels["MenuPanel"], false);
    // Playing anyway must not count as a finished download: the key that the first test sets to
    // "Complete" stays absent.
    EXPECT_FALSE(game.ask("prefs").contains("DownloadStatus"));
    EXPECT_EQ(game.ask("quit")["quit"], true);
    // A zero status also covers the commands whose answers are not looked at, such as "frames
    // 100".
    EXPECT_EQ(game.finish(), 0);
}

}  // namespace
