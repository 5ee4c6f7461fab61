// The loading screen is never a dead end: a download that leaves pictures missing, or
// that runs past its deadline, says what happened and lets the player retry or play on
// with numbered faces; a cache marked complete that lost a file goes on at once and is
// repaired meanwhile.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "support/LocalHttpServer.h"
#include "tests/game/content/MenuPicturesFixture.h"

namespace picturestest {
namespace {

using namespace std::chrono_literals;

const std::string kNoConnection = "32 pictures could not be downloaded. Check your connection and try again.";

class NoDeadEndTest : public MenuPicturesTest {
protected:
    std::optional<testsupport::LocalHttpServer> server{std::in_place};

    NoDeadEndTest() {
        server->serveFolder(paths.streamingAssets);
        settings.storageHttpBase = server->url("");
    }
    /// The store's address stays, but nothing listens there any more.
    void goOffline() { server.reset(); }
    int allRequests() const {
        int total = 0;
        for (int n = 1; n <= 32; ++n) total += server->requestCount("/Images/" + pictureName(n));
        return total;
    }
    void expectTheChoice(const std::string& text) {
        EXPECT_EQ(note(), text);
        EXPECT_TRUE(retryShown());
        EXPECT_TRUE(playAnywayShown());
        EXPECT_TRUE(loadingShown());
        EXPECT_FALSE(signInShown());
        EXPECT_EQ(downloadStatus(), "");
    }
};

TEST_F(NoDeadEndTest, AnOfflineFirstStartLetsThePlayerPlayOnAndTheNextStartDownloadsAgain) {
    goOffline();
    startMenu();
    runDownload();
    expectTheChoice(kNoConnection);
    EXPECT_FLOAT_EQ(fill(), 0.0f) << "the bar shows what arrived";

    pressPlayAnyway();
    EXPECT_TRUE(signInShown());
    EXPECT_FALSE(menuShown());
    EXPECT_FALSE(bar().activeSelf());
    EXPECT_FALSE(retryShown());
    EXPECT_FALSE(playAnywayShown());
    EXPECT_EQ(note(), "");
    EXPECT_EQ(downloadStatus(), "") << "the cache is not marked complete";
    ui().closeSigninPanel();
    EXPECT_TRUE(menuShown());

    // Online again: the next start fetches every picture.
    server.emplace();
    server->serveFolder(paths.streamingAssets);
    settings.storageHttpBase = server->url("");
    startMenu();
    runDownload();
    EXPECT_EQ(allRequests(), 32);
    EXPECT_EQ(cachedAsShipped(), allBut({}));
    EXPECT_EQ(downloadStatus(), "Complete");
    EXPECT_TRUE(signInShown());
}

TEST_F(NoDeadEndTest, AnOfflineStartWithACacheThatLostAFileReachesSignInOnTime) {
    fillCache({7});
    storeFlag("Complete");
    goOffline();
    startMenu();
    step(9.8);
    EXPECT_FALSE(signInShown());
    EXPECT_FALSE(retryShown());
    EXPECT_EQ(note(), "");
    step(0.4);
    EXPECT_TRUE(signInShown());
    EXPECT_FALSE(loadingShown());
    EXPECT_FALSE(downloading());
    EXPECT_TRUE(log.contains("1 tile pictures are still missing; numbered faces stand in for them"));
    EXPECT_EQ(downloadStatus(), "Complete");
    EXPECT_EQ(cachedAsShipped(), allBut({7}));
}

TEST_F(NoDeadEndTest, TheBarShowsWhatArrivedUnderTheNote) {
    for (int n : {2, 5, 6, 11, 19, 23, 24, 30})
        server->fail("/Images/" + pictureName(n), testsupport::Fault::status(503));
    startMenu();
    runDownload();
    expectTheChoice("8 pictures could not be downloaded. Check your connection and try again.");
    EXPECT_FLOAT_EQ(fill(), 24.0f / 32);

    // The retry starts from what is there and ends full.
    server->clearFaults();
    pressRetry();
    EXPECT_FLOAT_EQ(fill(), 24.0f / 32);
    EXPECT_FALSE(playAnywayShown());
    runDownload();
    EXPECT_EQ(downloadStatus(), "Complete");
    EXPECT_TRUE(signInShown());
    EXPECT_FALSE(playAnywayShown());
}

TEST_F(NoDeadEndTest, AStoreThatNeverAnswersMeetsTheDeadlineInsteadOfEveryTimeout) {
    for (int n = 1; n <= 32; ++n) server->fail("/Images/" + pictureName(n), testsupport::Fault::delay(60s));
    settings.downloadTimeoutSeconds = 5;  // 32 of them would be close to three minutes
    settings.downloadDeadlineSeconds = 1;
    startMenu();
    runDownload();
    expectTheChoice("32 pictures could not be downloaded in time. Check your connection and try again.");
    // The first request runs into the deadline; a request or two more may start in the last
    // milliseconds left when a loaded machine ends the first one a moment early.
    EXPECT_LE(allRequests(), 4);
    EXPECT_FLOAT_EQ(fill(), 0.0f);
    pressPlayAnyway();
    EXPECT_TRUE(signInShown());
}

TEST_F(NoDeadEndTest, ACacheFolderThatIsAFileIsToldAsSuch) {
    ASSERT_TRUE(engine::writeFileAtomically(textures(), std::string("not a folder")));
    startMenu();
    runDownload(/*checkEachFrame=*/false);
    expectTheChoice("32 pictures could not be saved on this device: " + textures().string() + " is not a folder.");
    EXPECT_FLOAT_EQ(fill(), 0.0f);
    EXPECT_FALSE(log.contains("tile pictures could not be downloaded"));
    pressPlayAnyway();
    EXPECT_TRUE(signInShown());
}

}  // namespace
}  // namespace picturestest
