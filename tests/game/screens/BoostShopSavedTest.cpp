// A boost shows as bought only once its flag is on disk, so a crash right after the shop
// shows it cannot take it back; without a player there is nothing to keep, and it holds at once.

#include <string>

#include "tests/game/screens/MenuFixture.h"

namespace {

using menutest::MenuTest;

class BoostShopSavedTest : public MenuTest {
protected:
    void buy(const char* boost) {
        showOnly({"MenuPanel", "ShopPanel"});
        press(std::string("ShopPanel/") + boost);
    }
};

TEST_F(BoostShopSavedTest, EachBoostIsShownAsBoughtOnlyOnceItsFlagIsOnDisk) {
    const struct {
        const char* button;
        const bool* flag;
    } boosts[] = {{"HintBoost", &Globals::isHintIncreased},
                  {"TimeBoost", &Globals::istimeIncrease},
                  {"MovesBoost", &Globals::ismoveIncrease}};
    Globals::id = "p1";
    openMenu();
    for (const auto& boost : boosts) {
        SCOPED_TRACE(boost.button);
        buy(boost.button);
        // At any moment, bought means saved.
        const bool shown = *boost.flag;
        EXPECT_TRUE(!shown || tree.idle());
        engine.runFrame();  // headless frames start once the tree's writes are on disk
        EXPECT_TRUE(*boost.flag);
    }
}

TEST_F(BoostShopSavedTest, WithoutAPlayerTheBoostHoldsAtOnceForThisRun) {
    openMenu();
    buy("HintBoost");
    EXPECT_TRUE(Globals::isHintIncreased);
    EXPECT_EQ(tree.dumpJson("Player"), "null");
}

}  // namespace
