#pragma once
// What the screen tests share: the game's real scenes and templates on a seeded engine whose
// frames wait for the services, as the console's do; the stand-ins of this machine for the
// tree, the picture store, the share sheet, the reminder scheduler and the banner (filled at
// once); and a data folder whose picture cache already holds the 32 tile pictures, so that
// boards can be played without a download.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "engine/ui/Button.h"
#include "platform/ServicesScope.h"
#include "platform/Settings.h"
#include "platform/ads/HouseBannerService.h"
#include "platform/filestore/FileStores.h"
#include "platform/notify/LocalNotificationScheduler.h"
#include "platform/share/LocalShareSheet.h"
#include "scenes/AllScenes.h"
#include "screens/UIHandller.h"
#include "state/Globals.h"
#include "support/FrameUntil.h"
#include "support/game/HeadlessWorld.h"
#include "support/game/PanelTable.h"
#include "tests/game/GameSceneFixture.h"

namespace menutest {

class MenuTest : public ::testing::Test, protected gametest::WithTestFolders, protected testsupport::HeadlessWorld {
protected:
    MenuTest() : HeadlessWorld("menu", {.waitForServices = true, .paths = folders.paths}) {
        Globals::reset();
        settings.adFillDelaySeconds = 0;
        engine.addIdleProbe([this] { return fileStores.idle(); });
        engine.addIdleProbe([this] { return tree.idle(); });
        scenes::registerScenes(engine);
        engine.registerScene("Nothing", [](engine::GameObject&) {});
    }
    ~MenuTest() override {
        // The scene's controllers end while the services they hold on to still exist.
        engine.loadSceneNow("Nothing");
        Globals::reset();
    }

    /// The menu scene as it is after its first frame.
    void openMenu() {
        ASSERT_TRUE(engine.loadSceneNow("MenuScene"));
        engine.runFrame();
    }
    /// The game scene on the level a level button of `mode` would start, after the frame
    /// in which its board starts.
    void openGame(const std::string& mode, int level) {
        Globals::gameMode = mode;
        Globals::levelNo = level;
        Globals::gridSize = scenes::boardForLevel(level)->gridName;
        ASSERT_TRUE(engine.loadSceneNow("GameScene"));
        engine.runFrame();
    }

    UIHandller& ui() { return *engine.find("UIHandler")->getComponent<UIHandller>(); }

    /// Every panel of the screen controller that the scene has, and whether it is shown.
    std::map<std::string, bool> panels() {
        std::map<std::string, bool> shown;
        for (const auto& [name, field] : testsupport::panelTable(ui())) {
            if (*field) shown[name] = (*field)->activeSelf();
        }
        return shown;
    }
    /// Hide every panel but the ones named (by their field names).
    void showOnly(std::initializer_list<const char*> names) {
        UIHandller& c = ui();
        for (auto* field : {&c.loadingPanel, &c.MenuPanel, &c.SignInPanel, &c.modeSlctnPanel, &c.Mode1LevelSelection,
                            &c.Mode2LevelSelection, &c.Mode3LevelSelection, &c.LevelSlctnPanel, &c.SettingPanel,
                            &c.ShopPanel, &c.LeaderBoardPanel}) {
            if (*field) (*field)->setActive(false);
        }
        const auto before = panels();
        for (const char* name : names) {
            ASSERT_TRUE(before.count(name)) << name;
            fieldNamed(name)->setActive(true);
        }
    }
    engine::GameObject* fieldNamed(const std::string& name) { return testsupport::panelNamed(ui(), name); }

    /// A button named `name` inside an object named `parentName`, wired to the screen
    /// controller's dispatcher as the scenes wire theirs.
    engine::GameObject& standIn(const std::string& name, const std::string& parentName = "StandIns") {
        engine::GameObject& holder = engine.createObject(parentName);
        engine::GameObject& button = holder.addChild(name);
        engine::Handle<UIHandller> controller(&ui());
        engine::Handle<engine::GameObject> object(&button);
        button.addComponent<engine::Button>().addPressAction([controller, object] {
            if (controller && object) controller->ButtonClicked(*object);
        });
        return button;
    }
    /// Press as a player does: delivered in the next frame, which is run.
    void press(engine::GameObject& object) {
        auto* button = object.getComponent<engine::Button>();
        ASSERT_NE(button, nullptr) << object.name();
        engine.queuePress(*button);
        engine.runFrame();
    }
    /// Press the one button at a path such as "SettingPanel/Home", shown or not.
    void press(const std::string& path) {
        auto found = engine.findAllByPath(path, false);
        ASSERT_EQ(found.size(), 1u) << path;
        press(*found.front());
    }

    /// Frames, pausing a little between them: the banner fills on a timer thread.
    bool frameUntil(const std::function<bool()>& done) {
        return testsupport::frameUntil(done, [&] { engine.runFrame(); },
                                       {.frames = 1000, .pause = std::chrono::milliseconds(2)});
    }
    void seconds(double s) { engine.runFrames(static_cast<std::uint64_t>(s * 60.0 + 0.5)); }

    platform::Settings settings;
    platform::FileStores fileStores{{settings.storageBucket, "", folders.paths.streamingAssets / "Images"}, log};
    platform::LocalShareSheet shareSheet{folders.paths.persistentData, log};
    platform::LocalNotificationScheduler notifications{
        folders.paths.persistentData, log, std::chrono::system_clock::now, platform::DesktopNotifications::Off};
    platform::HouseBannerService ads{engine.mainThread(), engine.time(), log, 0.0};
    const platform::ServicesScope services{servicesWith({.settings = &settings,
                                                         .ads = &ads,
                                                         .fileStores = &fileStores,
                                                         .share = &shareSheet,
                                                         .notifications = &notifications})};
};

}  // namespace menutest
