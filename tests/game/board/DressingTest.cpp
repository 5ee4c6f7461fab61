// The board screen's dressing: the background and the mode's character and logo.

#include "board/PlayerImageSetting.h"
#include "board/SetBackgrounds.h"
#include "engine/Picture.h"
#include "engine/ui/Image.h"
#include "tests/game/GameSceneFixture.h"

namespace {

using gametest::GameSceneTest;

// Builds a small scene for each case, holding just the objects the component under test works on,
// and reads the result off the images. SetBackgrounds picks one of its five pictures from the game
// mode and its own object's tag and puts it on the UIPanel image. PlayerImageSetting swaps the
// player and logo images it points to, or leaves them alone. The mode is a global, so it is set
// before the scene is loaded, and one frame is run before anything is checked.
class DressingTest : public GameSceneTest {
protected:
    // Follows the path from Canvas to UIPanel without checking for null, so a scene that has both
    // must be loaded first.
    engine::Image& panelImage() { return *engine.find("Canvas")->findChild("UIPanel")->getComponent<engine::Image>(); }
};

TEST_F(DressingTest, TheBackgroundFollowsTheModeAndTheCarriersTag) {
    struct Case {
        const char* mode;
        const char* tag;
        const char* expected;
        engine::DrawMode drawMode;
    };
    // LimitedTries decides first and ignores the tag, and its picture is drawn once instead of
    // tiled. In the other two modes the tag picks the colour, and a tag that is empty or not
    // recognised gives orange.
    const std::vector<Case> cases = {
        {"NoTimeLimit", "Purple", "purple", engine::DrawMode::Tiled},
        {"TimeChallenge", "Blue", "blue", engine::DrawMode::Tiled},
        {"NoTimeLimit", "Green", "green", engine::DrawMode::Tiled},
        {"TimeChallenge", "", "orange", engine::DrawMode::Tiled},
        {"NoTimeLimit", "green", "orange", engine::DrawMode::Tiled},  // tags are exact
        {"LimitedTries", "Purple", "limited", engine::DrawMode::Simple},
        {"LimitedTries", "", "limited", engine::DrawMode::Simple},
    };
    for (const auto& c : cases) {
        Globals::gameMode = c.mode;
        // The builder holds the current case by reference, so the scene has to be loaded within
        // the same pass of the loop.
        engine.registerScene("Dressing", [&](engine::GameObject& root) {
            auto& canvas = root.addChild("Canvas");
            canvas.addChild("UIPanel").addComponent<engine::Image>();
            auto& carrier = root.addChild("Carrier");
            // The tag belongs on the object that carries the component, not on the panel that
            // receives the picture.
            carrier.setTag(c.tag);
            auto& bg = carrier.addComponent<SetBackgrounds>();
            // Each picture is named after its colour, so the name found on the panel tells which
            // field was chosen.
            bg.blue_bg = engine::Picture::create(1, 1, "blue");
            bg.green_bg = engine::Picture::create(1, 1, "green");
            bg.orange_bg = engine::Picture::create(1, 1, "orange");
            bg.purple_bg = engine::Picture::create(1, 1, "purple");
            bg.limitedTries_bg = engine::Picture::create(1, 1, "limited");
        });
        ASSERT_TRUE(engine.loadSceneNow("Dressing"));
        engine.runFrame();
        // Stops here if no picture was set, as the next line reads its name.
        ASSERT_TRUE(panelImage().picture);
        EXPECT_EQ(panelImage().picture->name(), c.expected) << c.mode << " / '" << c.tag << "'";
        EXPECT_EQ(panelImage().drawMode, c.drawMode) << c.mode << " / '" << c.tag << "'";
    }
}

TEST_F(DressingTest, TheCharacterAndLogoFollowTheModeAndNoTimeLimitKeepsTheScenes) {
    for (const char* mode : {"NoTimeLimit", "TimeChallenge", "LimitedTries"}) {
        Globals::gameMode = mode;
        const auto before = std::make_shared<engine::Picture*>(nullptr);
        engine.registerScene("Dressing", [](engine::GameObject& root) {
            auto& holder = root.addChild("Footer");
            auto& player = holder.addChild("Player").addComponent<engine::Image>();
            // The names starting with "scene" mark the pictures that were there before the
            // component ran, so finding them later proves they were not replaced.
            player.picture = engine::Picture::create(1, 1, "scene player");
            auto& logo = holder.addChild("Logo").addComponent<engine::Image>();
            logo.picture = engine::Picture::create(1, 1, "scene logo");
            auto& setting = holder.addComponent<PlayerImageSetting>();
            setting.timePlayer = engine::Picture::create(1, 1, "time player");
            setting.timeLogo = engine::Picture::create(1, 1, "time logo");
            setting.movesPlayer = engine::Picture::create(1, 1, "moves player");
            setting.moveLogo = engine::Picture::create(1, 1, "moves logo");
            // The component changes images through pointers, which the scene builder has to set
            // along with the pictures.
            setting.playerImage = &player;
            setting.screenlogo = &logo;
        });
        ASSERT_TRUE(engine.loadSceneNow("Dressing"));
        engine.runFrame();
        // The images are looked up again by name, since the builder's references end with the
        // builder.
        engine::GameObject* footer = engine.find("Footer");
        const std::string player = footer->findChild("Player")->getComponent<engine::Image>()->picture->name();
        const std::string logo = footer->findChild("Logo")->getComponent<engine::Image>()->picture->name();
        // The first word of the expected names. "scene" stands for NoTimeLimit, where both images
        // keep what they had.
        const std::string expected = std::string(mode) == "TimeChallenge"  ? "time"
                                     : std::string(mode) == "LimitedTries" ? "moves"
                                                                           : "scene";
        EXPECT_EQ(player, expected + " player") << mode;
        EXPECT_EQ(logo, expected == "moves" ? "moves logo" : expected + " logo") << mode;
    }
}

}  // namespace
