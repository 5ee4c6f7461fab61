// A mode's level panel on the real menu: the local records light stars and unlock the next
// level at once, the player's remote record a second after the panel is first shown, and
// both only ever add; with nobody signed in, the level and score shown are the local ones.

#include <string>
#include <vector>

#include "screens/LevelInfo.h"
#include "screens/LevelSelectionInfo.h"
#include "tests/game/screens/MenuFixture.h"

namespace {

using menutest::MenuTest;

// One level button as the player sees it.
struct Look {
    int stars = 0;
    bool open = false;
    bool operator==(const Look&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Look& look) {
    return out << "{" << look.stars << (look.open ? ", open}" : ", locked}");
}

// Ten buttons: level 1 open, the others locked, no star lit, but where `changed` says.
std::vector<Look> buttons(std::map<int, Look> changed) {
    std::vector<Look> all(10);
    all[0].open = true;
    for (const auto& [level, look] : changed) all[static_cast<std::size_t>(level - 1)] = look;
    return all;
}

class LevelSelectionInfoTest : public MenuTest {
protected:
    /// Choose the mode on the mode-selection panel, as the player does.
    void choose(const std::string& mode) {
        showOnly({"modeSlctnPanel"});
        press("ModeSelectionPanel/" + mode);
    }
    LevelSelectionInfo& panel(const std::string& mode) {
        engine::GameObject* object = mode == "NoTimeLimit"     ? ui().Mode1LevelSelection.get()
                                     : mode == "TimeChallenge" ? ui().Mode2LevelSelection.get()
                                                               : ui().Mode3LevelSelection.get();
        return *object->getComponent<LevelSelectionInfo>();
    }
    std::vector<Look> looks(const std::string& mode) {
        std::vector<Look> all;
        for (const auto& button : panel(mode).Levels) {
            const bool pressable = button->getComponent<engine::Button>()->pressable;
            const bool numbered = button->findChild("Text")->activeSelf();
            EXPECT_EQ(pressable, numbered) << button->name() << ": an open level shows its number";
            all.push_back({button->getComponent<LevelInfo>()->litStars(), pressable && numbered});
        }
        return all;
    }
    std::string text(const engine::Handle<engine::Text>& field) { return field->text; }

    /// The three mode records of a signed-in player, as the tree keeps them.
    void remotePlayer(int noTimeLevel, int noTimeScore, const std::string& noTimeStars, int timeLevel, int timeScore,
                      const std::string& timeStars, int movesLevel, int movesScore, const std::string& movesStars) {
        Globals::id = "p1";
        auto record = [](int level, int score, const std::string& stars) {
            return nlohmann::json{{"Email", "p1@example.org"},
                                  {"StarStatus", stars},
                                  {"Name", "Ada"},
                                  {"Level", level},
                                  {"Score", score},
                                  {"HintInAppStatus", 0},
                                  {"TimeInAppStatus", 0},
                                  {"MovesInAppStatus", 0}};
        };
        const nlohmann::json player = {{"NoTimeLimitMode", record(noTimeLevel, noTimeScore, noTimeStars)},
                                       {"TimeLimitMode", record(timeLevel, timeScore, timeStars)},
                                       {"LimitedMovesMode", record(movesLevel, movesScore, movesStars)}};
        std::string error;
        ASSERT_TRUE(tree.setJsonAt("Player/p1", player.dump(), &error)) << error;
    }
};

TEST_F(LevelSelectionInfoTest, LocalRecordsLightTheirStarsAndOpenTheNextLevelAtOnce) {
    openMenu();
    ASSERT_EQ(Globals::NolimitList.size(), 10u) << "the menu reads the record store";
    auto star = [](auto& list, int key, int stars) {
        for (auto& record : list) {
            if (record->Key == key) record->Star = stars;
        }
    };
    star(Globals::NolimitList, 4, 2);
    star(Globals::NolimitList, 6, 0);   // not won: changes nothing
    star(Globals::NolimitList, 10, 3);  // the last level: no level after it to open
    auto beyond = std::make_shared<NoLimit>();
    beyond->Key = beyond->Level = 11;
    beyond->Star = 1;
    Globals::NolimitList.push_back(beyond);  // no such button: passed over
    star(Globals::TimeLimitList, 2, 1);

    choose("NoTimeLimit");
    const auto expected = buttons({{4, {2, false}}, {5, {0, true}}, {10, {3, false}}});
    EXPECT_EQ(looks("NoTimeLimit"), expected);
    EXPECT_EQ(panel("NoTimeLimit").footer->picture, panel("NoTimeLimit").noTimeLimit);

    // Each mode reads its own list.
    press("Mode1LevelSelection/Back");
    choose("TimeChallenge");
    EXPECT_EQ(looks("TimeChallenge"), buttons({{2, {1, false}}, {3, {0, true}}}));
    EXPECT_EQ(panel("TimeChallenge").footer->picture, panel("TimeChallenge").timeChallenge);

    // Fewer stars later do not turn lit ones off.
    press("Mode2LevelSelection/Back");
    star(Globals::NolimitList, 4, 1);
    choose("NoTimeLimit");
    EXPECT_EQ(looks("NoTimeLimit"), expected);
}

TEST_F(LevelSelectionInfoTest, ThePlayersRemoteRecordOfTheModeArrivesOneSecondAfterTheFirstShowing) {
    struct Case {
        const char* mode;
        const char* level;
        const char* score;
        std::vector<Look> after;
    };
    const std::vector<Case> cases = {
        // Level 3 with its three levels won opens levels 2 to 4.
        {"NoTimeLimit", "3", "120", buttons({{1, {1, true}}, {2, {1, true}}, {3, {1, true}}, {4, {0, true}}})},
        // Position 2 of the records; level 0 opens nothing; a "3" lights three stars.
        {"TimeChallenge", "0", "7", buttons({{2, {3, false}}})},
        // Level 9 opens every level up to 10.
        {"LimitedTries", "9", "5",
         buttons({{1, {1, true}},
                  {2, {0, true}},
                  {3, {0, true}},
                  {4, {0, true}},
                  {5, {0, true}},
                  {6, {0, true}},
                  {7, {0, true}},
                  {8, {0, true}},
                  {9, {0, true}},
                  {10, {0, true}}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Globals::reset();
        remotePlayer(3, 120, "111|||||||", 0, 7, "|3||||||||", 9, 5, "1|||||||||");
        openMenu();
        choose(c.mode);
        seconds(0.9);
        EXPECT_EQ(looks(c.mode), buttons({})) << "not yet";
        EXPECT_EQ(text(panel(c.mode).level), "0");
        seconds(0.2);
        EXPECT_EQ(looks(c.mode), c.after);
        EXPECT_EQ(text(panel(c.mode).level), c.level);
        EXPECT_EQ(text(panel(c.mode).Score), c.score);
        EXPECT_EQ(std::to_string(panel(c.mode)._level), c.level);
        EXPECT_EQ(std::to_string(panel(c.mode)._score), c.score);
    }
}

TEST_F(LevelSelectionInfoTest, LocalAndRemoteAddUpAndWithoutARemoteRecordTheLocalOnesStay) {
    for (const bool signedIn : {true, false}) {
        SCOPED_TRACE(signedIn ? "signed in" : "nobody signed in");
        Globals::reset();
        if (signedIn) remotePlayer(1, 2, "1|||||||||", 0, 0, "||||||||||", 0, 0, "||||||||||");
        openMenu();
        for (const int level : {2, 6}) {
            Globals::NolimitList.at(static_cast<std::size_t>(level - 1))->Star = 2;
            Globals::NolimitList.at(static_cast<std::size_t>(level - 1))->Score = level * 10;
        }
        choose("NoTimeLimit");
        // Nobody signed in: the highest level won on this device, and its score, at once.
        EXPECT_EQ(text(panel("NoTimeLimit").level), signedIn ? "0" : "6");
        EXPECT_EQ(text(panel("NoTimeLimit").Score), signedIn ? "0" : "60");
        seconds(1.1);
        if (signedIn) {
            EXPECT_EQ(looks("NoTimeLimit"),
                      buttons({{1, {1, true}}, {2, {2, true}}, {3, {0, true}}, {6, {2, false}}, {7, {0, true}}}));
            EXPECT_EQ(text(panel("NoTimeLimit").level), "1");
            EXPECT_EQ(text(panel("NoTimeLimit").Score), "2");
        } else {
            EXPECT_EQ(looks("NoTimeLimit"),
                      buttons({{2, {2, false}}, {3, {0, true}}, {6, {2, false}}, {7, {0, true}}}));
            EXPECT_EQ(text(panel("NoTimeLimit").level), "6");
            EXPECT_EQ(text(panel("NoTimeLimit").Score), "60");
        }

        // A second visit in the same menu applies the local records only.
        press("Mode1LevelSelection/Back");
        if (signedIn) remotePlayer(5, 9, "11111|||||", 0, 0, "||||||||||", 0, 0, "||||||||||");
        choose("NoTimeLimit");
        seconds(1.1);
        EXPECT_EQ(text(panel("NoTimeLimit").level), signedIn ? "1" : "6");
    }
}

}  // namespace
