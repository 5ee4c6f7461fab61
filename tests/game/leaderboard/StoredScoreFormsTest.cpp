// A score as writers store it: a whole number in decimal form is the same score as the
// integer, and is shown as one; a fraction is not a score.

#include <string>
#include <vector>

#include "tests/game/leaderboard/LeaderboardFixture.h"

namespace leaderboardtest {
namespace {

using Strings = std::vector<std::string>;

TEST_F(LeaderboardTest, AWholeScoreIsShownAsOneWhateverFormItWasStoredIn) {
    const struct {
        const char* stored;  // the JSON of "Score" and "Level"
        Strings shownScores;
        Strings shownLevels;
    } cases[] = {
        {"12", {"12"}, {"3"}},   {"12.0", {"12"}, {"3"}}, {"\"12\"", {"12"}, {"3"}},
        {"1e2", {"100"}, {"3"}}, {"12.5", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        putJson(
            "NoTimeLimitMode", "p1",
            nlohmann::json::parse(std::string(R"({"Name":"Ann","PicUrl":"","Level":3.0,"Score":)") + c.stored + "}"));
        handler().NoTimeLimitModeLeaderboard();
        settle();
        EXPECT_EQ(scores(), c.shownScores);
        EXPECT_EQ(ranks(), c.shownLevels);
    }
}

}  // namespace
}  // namespace leaderboardtest
