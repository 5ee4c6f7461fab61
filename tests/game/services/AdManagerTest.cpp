// The banner drawn on the board screen: when the banner fills, the game's own banner
// appears along the bottom of the screen; it goes with the banner, and only the newest
// banner is drawn.

#include <chrono>
#include <functional>

#include "engine/ui/Text.h"
#include "platform/ServicesScope.h"
#include "platform/Settings.h"
#include "platform/ads/BannerAdService.h"
#include "platform/ads/HouseBannerService.h"
#include "scenes/HouseBanner.h"
#include "scenes/PauseScreen.h"
#include "services/AdManager.h"
#include "support/FrameUntil.h"
#include "tests/game/GameSceneFixture.h"

namespace {

class AdManagerTest : public gametest::GameSceneTest {
protected:
    // The services scope stores the address of settings, so the ids filled in here are visible
    // through it even though it was built before this body ran.
    AdManagerTest() {
        settings.adAppId = "app-1";
        settings.adBannerId = "banner-1";
        scenes::registerPauseScreen(engine);
    }

    std::vector<engine::GameObject*> drawnBanners() const { return engine.findAllByPath("Canvas/HouseBanner", true); }
    // Both lookups are dereferenced unchecked, so this may be called only after play() has put a
    // scene with an ADManager object in the engine.
    AdManager& ads() const { return *engine.find("ADManager")->getComponent<AdManager>(); }

    // A failed assertion leaves just this helper and the test carries on. The press is only
    // queued, so the frame is run here to let it take effect before the caller looks.
    void pressButton(const std::string& name) {
        engine::GameObject* object = engine.find(name);
        ASSERT_NE(object, nullptr) << name;
        engine.queuePress(*object->getComponent<engine::Button>());
        engine.runFrame();
    }

    // The house banner fills on its timer thread; frames take the fill in.
    void runUntil(const std::function<bool()>& done) {
        // The result is not checked: when the frames run out, the assertions after the call are
        // what fail. With 1000 frames and a 2 ms pause, that takes about two seconds.
        testsupport::frameUntil(done, [&] { engine.runFrame(); },
                                {.frames = 1000, .pause = std::chrono::milliseconds(2)});
        engine.runFrame();
    }
    void untilDrawn(platform::HouseBannerService& house) {
        // The service can show a banner before the scene has an object for it, so both sides must
        // hold before a test counts either one.
        runUntil([&] { return !house.shownBanners().empty() && !drawnBanners().empty(); });
    }

    platform::Settings settings;
    // Declared after settings because it keeps a pointer to it: members are destroyed in reverse,
    // so the scope goes first.
    const platform::ServicesScope services{{.settings = &settings}};
};

TEST_F(AdManagerTest, TheFilledBannerRunsAlongTheBottomAndTheWinTakesItAway) {
    platform::HouseBannerService house(engine.mainThread(), engine.time(), log, 0.0);
    // An inner scope replaces the whole set of services, so settings has to be named again or it
    // would be null during play.
    const platform::ServicesScope withHouse({.settings = &settings, .ads = &house});
    play("NoTimeLimit", 1);
    untilDrawn(house);

    const auto drawn = drawnBanners();
    ASSERT_EQ(drawn.size(), 1u);
    // The top edge is the screen height minus the banner height, so the banner ends exactly at the
    // bottom edge and spans the full width.
    EXPECT_EQ(drawn[0]->rect, (engine::Rect{0, engine::kScreenHeight - scenes::kHouseBannerHeight, engine::kScreenWidth,
                                            scenes::kHouseBannerHeight}));
    EXPECT_EQ(drawn[0]->findChild("Text")->getComponent<engine::Text>()->text,
              "Lumapip \xE2\x80\x94 a new board every day");
    EXPECT_TRUE(log.contains("HandleAdLoaded event received"));

    playMatches("MMM");
    EXPECT_TRUE(drawnBanners().empty());
    // The drawn object and the service's view are separate, so an empty canvas alone would not
    // prove that the view was destroyed.
    EXPECT_TRUE(house.shownBanners().empty());
}

TEST_F(AdManagerTest, PausingAndResumingTwiceLeavesOneBanner) {
    platform::HouseBannerService house(engine.mainThread(), engine.time(), log, 0.0);
    const platform::ServicesScope withHouse({.settings = &settings, .ads = &house});
    play("TimeChallenge", 2);
    untilDrawn(house);
    // Each resume requests a new view. If pausing did not destroy the old one, the service would
    // show 1 + 2 = 3 banners after two trips instead of one.
    for (int trip = 0; trip < 2; ++trip) {
        pressButton("Pause");
        EXPECT_TRUE(drawnBanners().empty()) << "trip " << trip;
        pressButton("PausePopUp");
        untilDrawn(house);
        EXPECT_EQ(drawnBanners().size(), 1u) << "trip " << trip;
    }
    EXPECT_EQ(house.shownBanners().size(), 1u);
}

// A banner view whose events the test raises itself.
struct QuietView : platform::BannerView {
    bool destroyed = false;
    void load(const platform::AdRequest&) override {}
    void destroy() override { destroyed = true; }
    bool isShown() const override { return !destroyed; }
    bool isDestroyed() const override { return destroyed; }
};
struct QuietAds : platform::BannerAdService {
    // Shared ownership lets a test raise events on a view after the game has let go of it.
    std::vector<std::shared_ptr<QuietView>> views;
    void initialize(std::string_view) override {}
    std::shared_ptr<platform::BannerView> createBanner(std::string_view, platform::BannerSize,
                                                       platform::BannerPosition) override {
        return views.emplace_back(std::make_shared<QuietView>());
    }
};

TEST_F(AdManagerTest, OnlyTheNewestBannerIsDrawnAndARefillReplacesIt) {
    QuietAds service;
    const platform::ServicesScope withQuietAds({.settings = &settings, .ads = &service});
    play("LimitedTries", 1);
    // play() already made the first request, so views[0] is the replaced banner and views[1] the
    // current one.
    ads().RequestBanner();  // a second request while the first is still out
    ASSERT_EQ(service.views.size(), 2u);
    platform::BannerView& older = *service.views[0];
    platform::BannerView& newer = *service.views[1];

    older.onLoaded();
    engine.runFrame();
    EXPECT_TRUE(drawnBanners().empty()) << "a replaced banner is not drawn";

    newer.onLoaded();
    engine.runFrame();
    const auto first = drawnBanners();
    ASSERT_EQ(first.size(), 1u);
    newer.onLoaded();
    engine.runFrame();
    const auto second = drawnBanners();
    ASSERT_EQ(second.size(), 1u) << "a refill replaces the drawn banner";
    // Only the addresses are compared, because the first object may be gone once the refill has
    // replaced it.
    EXPECT_NE(first[0], second[0]);

    ads().HideAd();
    engine.runFrame();
    EXPECT_TRUE(drawnBanners().empty());
    newer.onLoaded();  // a late fill of the removed banner
    engine.runFrame();
    EXPECT_TRUE(drawnBanners().empty());
}

}  // namespace
