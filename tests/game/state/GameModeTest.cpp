// The game-mode table: the places the tree gives the mode records, the lookups by name and
// by carousel picture, and each mode's local records.

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "state/GameMode.h"

namespace {

TEST(GameModeTest, TreePositionsFollowTheKeyOrderOfTheNodeNames) {
    // The tree returns a player's records in ascending order of their keys, and the held
    // records are indexed by that order.
    std::vector<std::string_view> nodes;
    for (const GameMode* mode : kGameModes) nodes.push_back(mode->treeNode);
    std::sort(nodes.begin(), nodes.end());
    for (const GameMode* mode : kGameModes) {
        ASSERT_LT(mode->treePosition, nodes.size()) << mode->name;
        EXPECT_EQ(nodes[mode->treePosition], mode->treeNode) << mode->name;
    }
    for (std::size_t i = 0; i < kGameModes.size(); ++i) EXPECT_EQ(kGameModes[i]->number, static_cast<int>(i) + 1);
}

TEST(GameModeTest, LookupsFindOnlyExactNames) {
    for (const GameMode* mode : kGameModes) {
        EXPECT_EQ(gameModeNamed(mode->name), mode);
        EXPECT_EQ(gameModeOfCarouselPicture(mode->carouselPicture), mode);
    }
    for (std::string_view name : {"", "notimelimit", "NoTimeLimit ", "TimeLimitMode", "NoTimeLimitMode"}) {
        EXPECT_EQ(gameModeNamed(name), nullptr) << "'" << name << "'";
    }
    // "TimeLimitMode" is the countdown's tree node, not its carousel picture.
    for (std::string_view picture : {"", "NoTimeLimit", "TimeLimitMode", "limitedtriesmode"}) {
        EXPECT_EQ(gameModeOfCarouselPicture(picture), nullptr) << "'" << picture << "'";
    }

    Globals::gameMode = "TimeChallenge";
    EXPECT_EQ(currentGameMode(), &GameMode::TimeChallenge);
    Globals::gameMode.clear();
    EXPECT_EQ(currentGameMode(), nullptr);
}

TEST(GameModeTest, EachModeVisitsTheRecordsOfItsOwnTable) {
    for (const GameMode* mode : kGameModes) {
        mode->visitRecords([&](auto& list) {
            EXPECT_EQ(std::string_view(LevelRecordOf<decltype(list)>::tableName), mode->recordTable) << mode->name;
        });
    }
}

}  // namespace
