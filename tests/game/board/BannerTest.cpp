// The banner during play: requested when the board starts, removed when the level ends.

#include <chrono>

#include "platform/ServicesScope.h"
#include "platform/Settings.h"
#include "platform/ads/BannerAdService.h"
#include "platform/ads/HouseBannerService.h"
#include "services/AdManager.h"
#include "support/FrameUntil.h"
#include "tests/game/GameSceneFixture.h"

namespace {

using gametest::GameSceneTest;

// Records what the game asks of the banner service.
struct RecordedView : platform::BannerView {
    std::string unitId;
    platform::BannerSize size{};
    platform::BannerPosition position{};
    // One entry per load call, so the size shows how often the game asked and the entry shows what
    // it asked for.
    std::vector<platform::AdRequest> loads;
    bool destroyed = false;

    void load(const platform::AdRequest& request) override { loads.push_back(request); }
    void destroy() override { destroyed = true; }
    // Shown from the first load until destroy. A view that was created but never loaded does not
    // count.
    bool isShown() const override { return !loads.empty() && !destroyed; }
    bool isDestroyed() const override { return destroyed; }
};

struct RecordingAds : platform::BannerAdService {
    std::vector<std::string> initialized;
    // Shares ownership with the game, so a view can still be inspected, and can still send events,
    // after the game has let go of it.
    std::vector<std::shared_ptr<RecordedView>> banners;

    void initialize(std::string_view appId) override { initialized.emplace_back(appId); }
    std::shared_ptr<platform::BannerView> createBanner(std::string_view unitId, platform::BannerSize size,
                                                       platform::BannerPosition position) override {
        auto view = std::make_shared<RecordedView>();
        view->unitId = unitId;
        view->size = size;
        view->position = position;
        banners.push_back(view);
        return view;
    }
    std::size_t shown() const {
        return static_cast<std::size_t>(
            std::count_if(banners.begin(), banners.end(), [](auto& b) { return b->isShown(); }));
    }
};

class BannerTest : public GameSceneTest {
protected:
    // The body runs after `services` is built, but the scope was given a pointer to `settings`, so
    // ids filled in here are still in place before a test starts a level.
    BannerTest() {
        settings.adAppId = "app-7";
        settings.adBannerId = "banner-3";
    }
    platform::Settings settings;
    // Declared before `services`, which points to it, and therefore destroyed after it.
    RecordingAds ads;
    const platform::ServicesScope services{{.settings = &settings, .ads = &ads}};
};

TEST_F(BannerTest, StartingALevelRequestsOneBottomBannerAndEveryEndRemovesIt) {
    struct Case {
        const char* mode;
        const char* how;
    };
    for (const Case& c :
         {Case{"NoTimeLimit", "won"}, Case{"LimitedTries", "out of moves"}, Case{"TimeChallenge", "out of time"}}) {
        // Makes banners[0] the banner of this round. `initialized` is left to grow, and the count
        // after the loop depends on that.
        ads.banners.clear();
        play(c.mode, 1);
        ASSERT_EQ(ads.banners.size(), 1u) << c.mode;
        const RecordedView& banner = *ads.banners[0];
        EXPECT_EQ(banner.unitId, "banner-3");
        EXPECT_EQ(banner.size, platform::BannerSize::AdaptiveFullWidth);
        EXPECT_EQ(banner.position, platform::BannerPosition::Bottom);
        ASSERT_EQ(banner.loads.size(), 1u);
        EXPECT_TRUE(banner.loads[0].keywords.empty() && banner.loads[0].testDeviceIds.empty() &&
                    banner.loads[0].extras.empty())
            << "a default request, nothing added";

        // Wrapped in std::string to compare the text; two const char pointers would compare
        // addresses.
        if (std::string(c.how) == "won") {
            playMatches("MMM");
            EXPECT_FALSE(ui().TriviaScreen->activeSelf());
        } else if (std::string(c.how) == "out of moves") {
            // Lowered to 2 so that the two presses of one mismatched pair end the level.
            board().noOfMoves = 2;
            press(missPair().first);
            press(missPair().second);
        } else {
            // One second is left, so 1.1 seconds of play go just past the end.
            board().timerValue = 1;
            press(0);
            seconds(1.1);
        }
        EXPECT_TRUE(banner.destroyed) << c.how;
        EXPECT_EQ(ads.shown(), 0u);
    }
    // One initialization for each of the three levels, each with the configured app id.
    EXPECT_EQ(ads.initialized, (std::vector<std::string>(3, "app-7")));
}

TEST_F(BannerTest, TheBannersEventsAreLoggedAndOnesArrivingAfterTheSceneAreDropped) {
    play("NoTimeLimit", 1);
    // The reference stays good after the scene is gone, because `ads` holds a share of the view.
    RecordedView& banner = *ads.banners.at(0);
    // Discards the lines from starting the level, so that the comparison below sees only the five
    // events, in order.
    log.takeNew();
    banner.onLoaded();
    banner.onFailedToLoad("no fill");
    banner.onOpening();
    banner.onClosed();
    banner.onLeavingApplication();
    EXPECT_EQ(log.takeNew(), (std::vector<std::string>{
                                 "[info] HandleAdLoaded event received",
                                 "[info] HandleFailedToReceiveAd event received with message: no fill",
                                 "[info] HandleAdOpened event received",
                                 "[info] HandleAdClosed event received",
                                 "[info] HandleAdLeavingApplication event received",
                             }));
    makeEngine(8);  // the scene and its AdManager are gone
    // The test still holds the view, so the event really is raised; it must neither reach the old
    // AdManager nor log a line.
    banner.onLoaded();
    EXPECT_TRUE(log.takeNew().empty());
}

TEST_F(BannerTest, WithoutABannerServiceTheLevelPlaysAndSaysSoOnce) {
    // Takes the place of the fixture's services until the end of the test, this time with no ads
    // entry.
    const platform::ServicesScope noBanners({.settings = &settings});
    play("NoTimeLimit", 1);
    playMatches("MMM");
    int said = 0;
    // Each matching line adds 1, so a message repeated at the start and at the win would give 2
    // and fail.
    for (const auto& line : log.lines()) said += line.find("no banner service") != std::string::npos;
    EXPECT_EQ(said, 1);
    // The three matches of "MMM" all count, so the missing service did not hold up play.
    EXPECT_EQ(board().matchesAchieved, 3);
}

TEST_F(BannerTest, TheHouseBannerIsOnTheScreenDuringPlayAndGoneAfterTheWin) {
    // Works with this engine's queue and clock, so it has to be created after the engine and
    // before the scope that points to it.
    platform::HouseBannerService house(engine.mainThread(), engine.time(), log, 0.0);
    const platform::ServicesScope withHouse({.settings = &settings, .ads = &house});
    play("NoTimeLimit", 1);
    // The house banner fills on its timer thread; frames take the fill in.
    testsupport::frameUntil([&] { return !house.shownBanners().empty(); }, [&] { engine.runFrame(); },
                            {.frames = 1000, .pause = std::chrono::milliseconds(2)});
    // Also catches a wait that ran out, since the result of frameUntil is not used: 1000 frames
    // with pauses of 2 ms allow about two seconds.
    ASSERT_EQ(house.shownBanners().size(), 1u);
    EXPECT_TRUE(log.contains("HandleAdLoaded event received"));
    playMatches("MMM");
    // Checked without running further frames here: the banner is already gone when playMatches
    // returns.
    EXPECT_TRUE(house.shownBanners().empty());
}

}  // namespace
