// The tile pictures at the start of the menu: the first download with its bar, the timed
// bar of a later start, the repair of a cache that lost a file, and downloads from a web
// server that fails in the ways real ones do, with the note and the retry that follow.

#include <chrono>
#include <optional>
#include <thread>

#include "support/LocalHttpServer.h"
#include "tests/game/content/MenuPicturesFixture.h"

namespace picturestest {
namespace {

using namespace std::chrono_literals;

// --- the local file store (the default settings) -----------------------------------------

// The window's frames do not wait for the download: the bar shows each picture as it
// arrives. The store holds every picture until the test lets it go.
TEST_F(MenuPicturesTest, AFreshInstallFillsTheBarPictureByPictureAndThenOffersSignIn) {
    testsupport::LocalHttpServer server;
    server.serveFolder(paths.streamingAssets);
    for (int n = 1; n <= 32; ++n) server.fail("/Images/" + pictureName(n), testsupport::Fault::hold());
    settings.storageHttpBase = server.url("");
    framesWaitForServices = false;
    startMenu();
    struct AtCompletion {
        float fill;
        bool barShown;
        std::string status;
    };
    std::vector<AtCompletion> completions;
    pictures().subscribeDownloadComplete([&] {
        completions.push_back({fill(), bar().activeSelf(), downloadStatus()});
    });
    auto requests = [&](int n) { return server.requestCount("/Images/" + pictureName(n)); };

    for (int k = 1; k <= 32; ++k) {
        SCOPED_TRACE(k);
        // One request at a time, in number order: the next one waits for this one's answer.
        EXPECT_EQ(fill(), static_cast<float>(k - 1) / 32);
        if (k < 32) {
            EXPECT_EQ(requests(k + 1), 0);
        }
        server.release("/Images/" + pictureName(k));
        // Real time for the worker; the bound only keeps a broken download from hanging the test.
        for (int frame = 0; frame < 20000 && bar().activeSelf() && fill() < static_cast<float>(k) / 32; ++frame) {
            engine.runFrame();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            ASSERT_LE(fill(), static_cast<float>(k) / 32) << "the bar ran ahead of the pictures";
        }
        if (k < 32) {
            ASSERT_FLOAT_EQ(fill(), static_cast<float>(k) / 32);
            EXPECT_EQ(downloadStatus(), "") << "marked complete at " << fill();
            EXPECT_TRUE(completions.empty());
        }
    }
    // The handlers see the bar full and still shown.
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_FLOAT_EQ(completions[0].fill, 1.0f);
    EXPECT_TRUE(completions[0].barShown);
    EXPECT_EQ(completions[0].status, "Complete");
    for (int n = 1; n <= 32; ++n) EXPECT_EQ(requests(n), 1) << n;

    for (int frame = 0; frame < 20000 && downloading(); ++frame) {
        engine.runFrame();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_FALSE(bar().activeSelf());
    EXPECT_EQ(fill(), 0.0f);
    EXPECT_EQ(downloadStatus(), "Complete");
    EXPECT_TRUE(signInShown());
    EXPECT_FALSE(menuShown());
    EXPECT_EQ(cachedAsShipped(), allBut({}));
    EXPECT_EQ(completions.size(), 1u);
    expectNothingTorn();
}

// The console's frames wait for the services: the whole download lands between two frames.
TEST_F(MenuPicturesTest, AHeadlessFirstStartTakesNoFrameAPicture) {
    startMenu();
    int frames = 0;
    while (downloading() && frames < 100) {
        engine.runFrame();
        ++frames;
    }
    EXPECT_LE(frames, 2);
    EXPECT_EQ(downloadStatus(), "Complete");
    EXPECT_EQ(cachedAsShipped(), allBut({}));
    expectNothingTorn();
}

TEST_F(MenuPicturesTest, OnlyTheExactFlagCompleteSkipsTheDownload) {
    const std::optional<std::string> flags[] = {std::nullopt, "complete", "Complete ", "COMPLETE", "Complete"};
    for (const auto& flag : flags) {
        SCOPED_TRACE(flag.value_or("(absent)"));
        quit();
        std::filesystem::remove_all(paths.persistentData);
        fillCache();
        if (flag) storeFlag(*flag);
        log.takeNew();
        startMenu();
        engine.runFrames(5);
        if (flag == "Complete") {
            // The timed bar: a few hundredths after five frames, no sign-in yet.
            EXPECT_NEAR(fill(), 0.01, 1e-6);
            EXPECT_FALSE(signInShown());
            EXPECT_FALSE(downloading());
        } else {
            // Any other flag is a full download, although every file is there.
            runDownload();
            int saved = 0;
            for (const auto& line : log.takeNew()) saved += line.find("saved ") != std::string::npos;
            EXPECT_EQ(saved, 32);
            EXPECT_EQ(downloadStatus(), "Complete");
            EXPECT_TRUE(signInShown());
            EXPECT_FALSE(menuShown());
        }
    }
}

TEST_F(MenuPicturesTest, AMissingStorePictureIsSkippedToldAndFetchedByTheRetry) {
    // The store itself lacks picture 7: its download-URL request fails.
    storeFolder = folder / "store";
    std::filesystem::create_directories(storeFolder);
    for (int n = 1; n <= 32; ++n) {
        if (n != 7) std::filesystem::copy_file(shippedPictures() / pictureName(n), storeFolder / pictureName(n));
    }
    startMenu();
    runDownload();
    EXPECT_TRUE(log.contains("object not found: gs://lumapip-pictures/Images/7.png"));
    EXPECT_EQ(cachedAsShipped(), allBut({7}));  // 8 came from its own location, not 7's
    EXPECT_FLOAT_EQ(fill(), 31.0f / 32);        // the bar did not move for 7
    EXPECT_EQ(downloadStatus(), "");
    EXPECT_EQ(note(), "1 picture could not be downloaded. Check your connection and try again.");
    EXPECT_TRUE(retryShown());
    EXPECT_FALSE(signInShown());

    std::filesystem::copy_file(shippedPictures() / pictureName(7), storeFolder / pictureName(7));
    pressRetry();
    EXPECT_FALSE(retryShown());
    EXPECT_EQ(note(), "");
    runDownload();
    EXPECT_EQ(cachedAsShipped(), allBut({}));
    EXPECT_EQ(downloadStatus(), "Complete");
    EXPECT_TRUE(signInShown());
    EXPECT_FALSE(menuShown());
    EXPECT_FALSE(bar().activeSelf());
}

// --- a later start ---------------------------------------------------------------------

class LaterStartTest : public MenuPicturesTest {
protected:
    testsupport::LocalHttpServer server;

    LaterStartTest() {
        server.serveFolder(paths.streamingAssets);
        settings.storageHttpBase = server.url("");
    }
    int requests(int n) const { return server.requestCount("/Images/" + pictureName(n)); }
    int allRequests() const {
        int total = 0;
        for (int n = 1; n <= 32; ++n) total += requests(n);
        return total;
    }
};

TEST_F(LaterStartTest, ACompleteCacheGivesTheTimedBarAndSignInOnceAfterTenSeconds) {
    fillCache();
    storeFlag("Complete");
    startMenu();
    int events = 0;
    pictures().subscribeDownloadComplete([&] { ++events; });
    // One hundredth every tenth of a second, from the first frame on.
    for (int tenth = 1; tenth <= 99; ++tenth) {
        step(0.1);
        ASSERT_NEAR(fill(), tenth * 0.01, 1e-4) << "at " << tenth / 10.0 << " s";
        ASSERT_FALSE(signInShown()) << "at " << tenth / 10.0 << " s";
    }
    step(0.2);
    EXPECT_FLOAT_EQ(fill(), 1.0f);
    EXPECT_TRUE(signInShown());
    EXPECT_FALSE(loadingShown());
    EXPECT_FALSE(menuShown());  // the timed path leaves the menu panel as it was

    // The player closes sign-in; the finished bar must not bring it back.
    ui().closeSigninPanel();
    step(3);
    EXPECT_FALSE(signInShown());
    EXPECT_TRUE(menuShown());
    EXPECT_FALSE(loadingShown());
    EXPECT_EQ(allRequests(), 0);
    EXPECT_EQ(events, 0);
    EXPECT_FALSE(log.contains("saved "));
}

TEST_F(LaterStartTest, ACacheMarkedCompleteThatLostAFileGoesOnAndFetchesOnlyThatFileMeanwhile) {
    const Bytes whole = shippedBytes(7);
    struct Case {
        const char* what;
        std::optional<Bytes> file7;  // nothing: the file is gone
    };
    const Case cases[] = {
        {"missing", std::nullopt},
        {"not a picture", Bytes{'h', 'e', 'l', 'l', 'o'}},
        {"empty", Bytes{}},
        {"cut short", Bytes(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2))},
        // Its full length, but a block of it never reached the disk.
        {"a run of zeros inside",
         [&] {
             Bytes torn = whole;
             std::fill(torn.begin() + 100, torn.begin() + 600, std::uint8_t{0});
             return torn;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        quit();
        std::filesystem::remove_all(paths.persistentData);
        fillCache({7});
        if (c.file7) writeCached(7, *c.file7);
        storeFlag("Complete");
        const int before = allRequests();
        startMenu();
        runDownload(/*checkEachFrame=*/false);
        engine.runFrame();
        expectNothingTorn();
        EXPECT_EQ(allRequests() - before, 1);
        EXPECT_EQ(cachedAsShipped(), allBut({}));
        EXPECT_EQ(downloadStatus(), "Complete");
        // The repair does not move the timed bar, nor cut it short.
        EXPECT_LT(fill(), 0.1);
        EXPECT_FALSE(signInShown());
        step(10.2);
        EXPECT_TRUE(signInShown());
    }
    EXPECT_EQ(requests(7), static_cast<int>(std::size(cases)));
}

TEST_F(LaterStartTest, AnInterruptedFirstDownloadDownloadsEveryPictureAgain) {
    // The first run was killed after picture 10: no flag, ten whole files.
    fillCache({11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32});
    startMenu();
    runDownload();
    for (int n = 1; n <= 32; ++n) EXPECT_EQ(requests(n), 1) << n;
    EXPECT_EQ(cachedAsShipped(), allBut({}));
    EXPECT_EQ(downloadStatus(), "Complete");
}

// --- a web server that fails -------------------------------------------------------------

using WebStoreTest = LaterStartTest;

TEST_F(WebStoreTest, EveryPictureComesOverHttpByteForByte) {
    startMenu();
    runDownload();
    engine.runFrame();
    EXPECT_EQ(cachedAsShipped(), allBut({}));
    for (int n = 1; n <= 32; ++n) EXPECT_EQ(requests(n), 1) << n;
    EXPECT_LT(server.connectionCount(), 32);  // connections are kept between pictures
    EXPECT_EQ(downloadStatus(), "Complete");
    EXPECT_TRUE(signInShown());
    EXPECT_FALSE(menuShown());
}

TEST_F(WebStoreTest, FailedPicturesAreToldNotMarkedCompleteAndFetchedAgainByTheRetry) {
    settings.downloadTimeoutSeconds = 0.3;
    const Bytes whole20 = shippedBytes(20);
    server.fail("/Images/3.png", testsupport::Fault::status(404));
    server.fail("/Images/9.png", testsupport::Fault::status(500));
    server.serve("/Images/12.png", "<html>maintenance</html>");  // 200, but no picture
    server.fail("/Images/17.png", testsupport::Fault::closeAfter(200));
    // No length, closed half way: to the client it looks like a whole, shorter body.
    server.fail("/Images/20.png",
                testsupport::Fault{.bodyBytesBeforeClose = whole20.size() / 2, .lengthOmitted = true});
    server.fail("/Images/32.png", testsupport::Fault::delay(1500ms));  // past the timeout

    startMenu();
    runDownload();
    engine.runFrames(3);
    const std::set<int> failed{3, 9, 12, 17, 20, 32};
    EXPECT_EQ(cachedAsShipped(), allBut(failed));
    for (int n : failed) EXPECT_FALSE(std::filesystem::exists(cached(n))) << n;
    EXPECT_EQ(downloadStatus(), "");
    EXPECT_EQ(note(), "6 pictures could not be downloaded. Check your connection and try again.");
    EXPECT_TRUE(retryShown());
    EXPECT_TRUE(loadingShown());
    EXPECT_FALSE(signInShown());
    EXPECT_TRUE(log.contains("HTTP 404"));
    EXPECT_TRUE(log.contains("HTTP 500"));
    EXPECT_TRUE(log.contains("connection closed mid-body"));
    EXPECT_TRUE(log.contains("timed out after 0.3 s"));

    // A first retry while 3 still fails: the note counts what is still missing.
    server.clearFaults();
    server.fail("/Images/3.png", testsupport::Fault::status(404));
    server.serve("/Images/12.png", shippedBytes(12));
    pressRetry();
    runDownload();
    engine.runFrames(3);
    EXPECT_EQ(cachedAsShipped(), allBut({3}));
    EXPECT_EQ(note(), "1 picture could not be downloaded. Check your connection and try again.");
    EXPECT_TRUE(retryShown());
    EXPECT_EQ(downloadStatus(), "");

    server.clearFaults();
    pressRetry();
    runDownload();
    engine.runFrames(3);
    EXPECT_EQ(cachedAsShipped(), allBut({}));
    EXPECT_EQ(downloadStatus(), "Complete");
    EXPECT_EQ(note(), "");
    EXPECT_FALSE(retryShown());
    EXPECT_TRUE(signInShown());
    EXPECT_FALSE(menuShown());
    // Each retry asked only for what was missing.
    for (int n = 1; n <= 32; ++n) {
        const int expected = n == 3 ? 3 : failed.count(n) ? 2 : 1;
        EXPECT_EQ(requests(n), expected) << n;
    }
    expectNothingTorn();
}

}  // namespace
}  // namespace picturestest
