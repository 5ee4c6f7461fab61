// The shop's boosts, bought in the menu and seen on the next boards: five hints, ten more
// seconds, five more moves, each once per board however often it was bought, and kept
// under the signed-in player's node.

#include <string>

#include "board/GridHandller.h"
#include "scenes/BoardTemplates.h"
#include "tests/game/screens/MenuFixture.h"

namespace {

using menutest::MenuTest;

class BoostShopTest : public MenuTest {
protected:
    void buy(const char* boost) {
        showOnly({"MenuPanel", "ShopPanel"});
        press(std::string("ShopPanel/") + boost);
    }
    GridHandller& board() { return *engine.findComponent<GridHandller>(); }
    nlohmann::json treeAt(const std::string& path) { return nlohmann::json::parse(tree.dumpJson(path)); }
};

TEST_F(BoostShopTest, BoughtBoostsHoldForEveryLaterBoardOnceAndAreStoredForThePlayer) {
    const scenes::BoardTemplate& level3 = *scenes::boardForLevel(3);
    Globals::id = "p1";
    openMenu();
    buy("HintBoost");
    buy("TimeBoost");
    buy("TimeBoost");  // bought twice: still ten seconds
    buy("MovesBoost");
    engine.runFrame();  // the last flag is on disk by now, and the boost with it
    EXPECT_TRUE(Globals::isHintIncreased && Globals::istimeIncrease && Globals::ismoveIncrease);
    for (const char* key : {"HintInAppStatus", "TimeInAppStatus", "MovesInAppStatus"}) {
        EXPECT_EQ(treeAt(std::string("Player/p1/") + key), 1) << key;
    }

    for (int board = 0; board < 2; ++board) {
        SCOPED_TRACE(board);
        openGame("TimeChallenge", 3);
        EXPECT_EQ(ui().HintText->text, "05");
        EXPECT_EQ(ui().hintCount, 5);
        EXPECT_EQ(this->board().timerValue, level3.timerValue + 10);
        openGame("LimitedTries", 3);
        EXPECT_EQ(this->board().noOfMoves, level3.noOfMoves + 5);
    }
}

}  // namespace
