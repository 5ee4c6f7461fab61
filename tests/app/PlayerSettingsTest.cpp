// The console's `set` changes the player's settings as the settings panel does: the
// preferences keep them, the panel shows them, and a wrong name or value is a usage error.

#include <gtest/gtest.h>

#include "support/GameProcess.h"
#include "support/TempFolder.h"

namespace {

using Json = nlohmann::ordered_json;

// GoogleTest builds a new fixture for each test, so each one starts its own game on its own folder
// and no setting carries over.
class PlayerSettings : public ::testing::Test {
protected:
    // An error answer fails the test without stopping it; a test that expects an error has to call
    // game.ask directly.
    Json ask(const std::string& command) {
        Json answer = game.ask(command);
        EXPECT_FALSE(answer.contains("error")) << command << ": " << answer.dump();
        return answer;
    }
    // A panel missing from the answer counts as hidden.
    bool shown(const std::string& panel) { return ask("panels").value(panel, false); }
    void toTheMenu() {
        // Polls in steps of ten frames, 1200 at most, and stops as soon as the panel shows.
        for (int i = 0; i < 120 && !shown("SignInPanel"); ++i) ask("frames 10");
        ASSERT_TRUE(shown("SignInPanel"));
        ask("press Continue");
        ASSERT_TRUE(shown("MenuPanel"));
    }

    // Declared before the game, which is started in this folder and is destroyed before it.
    testsupport::TempFolder dir{"data"};
    testsupport::Conversation game{dir};
};

TEST_F(PlayerSettings, SetKeepsEachSettingInThePreferencesAndThePanelShowsIt) {
    toTheMenu();
    // The space in the name checks that the value runs to the end of the line.
    const std::string folder = (dir.path() / "my photos").string();
    struct Case {
        std::string command, name, value, key;
        // Json, because switches are kept as the numbers 1 and 0 and the other settings as text.
        Json stored;
    };
    // Order matters: the panel checks below read what these leave behind, and the gate's off must
    // overwrite its on with 0.
    const std::vector<Case> cases = {
        {"pictureSet food", "pictureSet", "food", "PictureSet", "food"},
        {"photoFolder " + folder, "photoFolder", folder, "PhotoFolder", folder},
        {"reduceMotion on", "reduceMotion", "on", "ReduceMotion", 1},
        {"textSize large", "textSize", "large", "TextSize", "large"},
        {"speak on", "speak", "on", "Speak", 1},
        {"parentalGate on", "parentalGate", "on", "ParentalGate", 1},
        {"parentalGate off", "parentalGate", "off", "ParentalGate", 0},
    };
    for (const auto& c : cases) {
        const Json answer = ask("set " + c.command);
        EXPECT_EQ(answer["set"], c.name) << c.command;
        EXPECT_EQ(answer["value"], c.value) << c.command;
        EXPECT_EQ(ask("prefs")[c.key], c.stored) << c.command;
    }

    ask("press Settings");
    EXPECT_EQ(ask("object PictureSet/Label")["text"], "Food");
    EXPECT_EQ(ask("object MotionOff")["activeInScene"], true) << "reduced motion shows the Off face";
    EXPECT_EQ(ask("object TextLarge")["activeInScene"], true);
    // The panel's own button takes the same path: the next set, kept at once.
    ask("press PictureSet");
    // From food, the first press gives objects and the second photos.
    EXPECT_EQ(ask("prefs")["PictureSet"], "objects");
    EXPECT_EQ(ask("object PictureSet/Label")["text"], "Objects");
    ask("press PictureSet");
    EXPECT_EQ(ask("object PictureSet/Label")["text"], "My photos");
    EXPECT_EQ(ask("prefs")["PictureSet"], "photos");
}

TEST_F(PlayerSettings, AWrongNameOrValueIsAUsageErrorAndChangesNothing) {
    const Json before = ask("prefs");
    // Covers a missing name or value, unknown ones, an extra word and wrong case.
    for (const std::string line :
         {"set", "set pictureSet", "set pictureSet dinosaurs", "set colour blue", "set speak maybe",
          "set reduceMotion on please", "set textSize huge", "set parentalGate ON"}) {
        const Json answer = game.ask(line);
        EXPECT_EQ(answer.value("error", ""), "usage: set NAME VALUE") << line;
    }
    // One comparison after the loop catches a change left by any of the lines.
    EXPECT_EQ(ask("prefs"), before);
}

}  // namespace
