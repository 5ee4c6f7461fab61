// The end of a level: the win with its score, stars and record, the trivia screen after
// it, and the loss by moves in "LimitedTries", which writes nothing and says why.

#include <climits>

#include "tests/game/GameSceneFixture.h"

namespace {

using gametest::GameSceneTest;

// Plays levels to their end through the fixture and checks what the end leaves behind. Pairs are
// matched by script, the score lands in Globals::levelScore, and the board turns it into stars
// and, on a win, into the level's record in memory and in the store. The screens change only after
// a short wait, so the tests look once right after the last press and again when the wait is over.
// Boosts and the record store are set up before play, while a changed move budget is written to
// the board after it.
class LevelEndTest : public GameSceneTest {};

// One scripted run. Each letter of moves clears a pair and scores holds the total after it: M
// doubles the total, or makes it 2 from nothing, and T adds 2. MMMTMM therefore gives 2, 4, 8, 10,
// 20, 40.
struct StarCase {
    int level;
    const char* moves;
    std::vector<int> scores;
    int stars;
};

TEST_F(LevelEndTest, AWonLevelStoresItsScoreAndStarsInItsRecord) {
    const std::vector<StarCase> cases = {
        {1, "MMM", {2, 4, 8}, 3},  // 3 x 2: every finished board scores 8
        {1, "MTM", {2, 4, 8}, 3},
        {2, "MMMMMM", {2, 4, 8, 16, 32, 64}, 3},
        {2, "MMMTMM", {2, 4, 8, 10, 20, 40}, 2},
        {2, "TTTTTM", {2, 4, 6, 8, 10, 20}, 1},  // 20 is the two-star floor, not above it
    };
    // Comes before the first play, because without a store the level lists are empty and the
    // lookups below would have no entry to find.
    useRecordStore();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("level ") + std::to_string(c.level) + " " + c.moves);
        play("NoTimeLimit", c.level);
        EXPECT_EQ(playMatches(c.moves), c.scores);
        EXPECT_EQ(Globals::levelScore, c.scores.back());
        EXPECT_EQ(board().str1, c.stars);
        // Levels count from 1 and the list from 0.
        const auto& inMemory = Globals::NolimitList[static_cast<std::size_t>(c.level - 1)];
        EXPECT_EQ(inMemory->Score, c.scores.back());
        EXPECT_EQ(inMemory->Star, c.stars);
        auto stored = storedRecord<NoLimit>(c.level);
        ASSERT_TRUE(stored);
        // The three runs of level 2 score 64, 40 and 20, so each later run has to overwrite a
        // better one.
        EXPECT_EQ(stored->Score, c.scores.back()) << "the last run is kept, not the best";
        EXPECT_EQ(stored->Star, c.stars);
    }
    EXPECT_EQ(storedRecord<TImeLimit>(2)->Star, 0) << "only the mode played is touched";
}

TEST_F(LevelEndTest, StarThresholdsFollowTheNumberOfPairs) {
    struct Case {
        int level, score, minScore, maxScore, stars;
    };
    // The top score is a match with every pair: 2 doubled over 6 pairs is 64, while 32 pairs would
    // pass the range of int and stop at INT_MAX. The floor is a T for all pairs but the last,
    // which then doubles: 5 x 2 x 2 = 20 for 6 pairs, 31 x 2 x 2 = 124 for 32. Reaching the top
    // gives three stars, more than the floor two, anything else one. On level 1 both limits are 8,
    // and the top wins.
    const std::vector<Case> cases = {
        {1, 7, 8, 8, 1},
        {1, 8, 8, 8, 3},
        {2, 20, 20, 64, 1},
        {2, 22, 20, 64, 2},
        {2, 64, 20, 64, 3},
        {10, 124, 124, INT_MAX, 1},
        {10, 126, 124, INT_MAX, 2},
        {10, INT_MAX - 1, 124, INT_MAX, 2},
        {10, INT_MAX, 124, INT_MAX, 3},  // only the score that stopped at the top reaches it
    };
    for (const auto& c : cases) {
        play("NoTimeLimit", c.level);
        // Written straight into the global after the level has started, so scores near INT_MAX can
        // be tried without playing for them.
        Globals::levelScore = c.score;
        board().CalculationForStar();
        EXPECT_EQ(board().minScore, c.minScore) << "level " << c.level;
        EXPECT_EQ(board().maxScore, c.maxScore) << "level " << c.level;
        EXPECT_EQ(board().str1, c.stars) << "level " << c.level << " score " << c.score;
    }
}

TEST_F(LevelEndTest, AWinStopsTheClockAndShowsTheTriviaScreenHalfASecondLater) {
    Globals::sound = true;
    play("TimeChallenge", 2);
    matchOnePair();
    // Lets the countdown lose time, so that finding the full time after the win means it was put
    // back.
    seconds(3);
    playMatches("MMMM");
    // Five of the six pairs are matched by now. Clearing the recorder leaves only the sounds of
    // the winning pair to check.
    backend.recorder().clear();
    matchOnePair();

    EXPECT_FALSE(clock().startTimer);
    EXPECT_EQ(clock().timer, board().timerValue) << "a won countdown shows its full time again";
    EXPECT_FALSE(board().ProgressBar->activeSelf());
    EXPECT_FALSE(ui().UIPanel->findChild("LevelNo")->activeSelf());
    EXPECT_EQ(board().Score->text, "64");
    EXPECT_EQ(Globals::levelScore, 64);
    EXPECT_EQ(clips().back(), "WinScreen:levelUp");
    EXPECT_TRUE(board().gameObject().activeSelf()) << "the last pair still bursts on the board";

    // The two waits close in on the half second from both sides: nothing at 0.45, the trivia
    // screen by 0.55.
    seconds(0.45);
    EXPECT_FALSE(ui().TriviaScreen->activeSelf());
    seconds(0.1);
    EXPECT_FALSE(board().gameObject().activeSelf());
    EXPECT_FALSE(ui().Header->activeSelf());
    EXPECT_TRUE(ui().TriviaScreen->activeSelf());
    EXPECT_FALSE(ui().TriviaScreen->findPath("Card/Message")->getComponent<engine::Text>()->text.empty());
    EXPECT_FALSE(ui().WinPopUp->activeSelf()) << "the trivia screen's Close leads to the win screen";
    seconds(10);
    EXPECT_FALSE(ui().LoosePopUp->activeSelf()) << "a won countdown never runs out";
}

// The missing record costs only the saving: the score is still shown and the trivia screen still
// comes.
TEST_F(LevelEndTest, AWinWithoutARecordForItsLevelSaysSoAndGoesOn) {
    play("NoTimeLimit", 1);  // no record store: the level lists are empty
    playMatches("MMM");
    EXPECT_TRUE(log.contains("no local record for level 1 in NoTimeLimit"));
    EXPECT_EQ(board().Score->text, "8");
    seconds(0.55);
    EXPECT_TRUE(ui().TriviaScreen->activeSelf());
}

TEST_F(LevelEndTest, TheLastMoveWinsWhenItCompletesTheBoardAndLosesWhenPairsAreLeft) {
    struct Case {
        int moves;
        const char* play;
        bool won;
    };
    useRecordStore();
    // Each budget is used up exactly by its script. An M takes two presses and a T takes four, so
    // MMMMMM spends 12 on all six pairs, MM spends 4 and MT spends 6 with four pairs left.
    for (const Case& c : {Case{12, "MMMMMM", true}, Case{4, "MM", false}, Case{6, "MT", false}}) {
        SCOPED_TRACE(std::string(c.play) + " with " + std::to_string(c.moves) + " moves");
        // Read anew in each pass: the win in the first pass stores three stars, and the two losses
        // after it must leave them as they are.
        const int starsBefore = storedRecord<LimitedMoves>(2)->Star;
        play("LimitedTries", 2);
        // Set after play, which creates the board with its template's budget.
        board().noOfMoves = c.moves;
        const int score = playMatches(c.play).back();
        EXPECT_EQ(board().noOfMoves, 0);
        EXPECT_EQ(Globals::levelScore, score);
        EXPECT_TRUE(board().levelOver());
        // Either way the last press stays in view for a moment, without the level chip.
        EXPECT_TRUE(board().gameObject().activeSelf());
        EXPECT_FALSE(ui().LoosePopUp->activeSelf());
        EXPECT_FALSE(ui().UIPanel->findChild("LevelNo")->activeSelf());
        if (!c.won) {
            // A lost board has to have an open pair left; at() throws if there is none.
            const std::size_t other = openPairs().at(0).first;
            press(other);
            EXPECT_FALSE(faceUp(other)) << "a lost board takes no more presses";
            const int hints = ui().hintCount;
            ui().ButtonClicked(*ui().Header->findChild("Hint"));
            EXPECT_EQ(ui().hintCount, hints) << "nor spends a hint";
        }
        // The same wait applies to a win and a loss, so both outcomes can be checked at the same
        // moment.
        seconds(GridHandller::kLoseBeatSeconds);
        // Then the lose card, which says why; or the trivia of a win.
        EXPECT_FALSE(board().gameObject().activeSelf());
        EXPECT_FALSE(ui().Header->activeSelf());
        EXPECT_EQ(ui().LoosePopUp->activeSelf(), !c.won);
        EXPECT_EQ(ui().TriviaScreen->activeSelf(), c.won);
        if (!c.won) {
            // Gives the card a frame to fill in its lines before they are read.
            engine.runFrame();
            auto line = [&](const char* path) {
                return ui().LoosePopUp->findPath(path)->getComponent<engine::Text>()->text;
            };
            EXPECT_EQ(line("LosePopUp/Score"), std::to_string(score));
            EXPECT_EQ(line("LosePopUp/Reason"), "Out of moves");
        }
        EXPECT_EQ(storedRecord<LimitedMoves>(2)->Star, c.won ? 3 : starsBefore) << "a lost level writes nothing";
    }
}

TEST_F(LevelEndTest, EveryPressIsAMoveAndTheHeaderCountsThemDown) {
    play("LimitedTries", 2);
    const int budget = board().noOfMoves;
    auto* count = ui().Header->findPath("Moves/Moves")->child(0)->getComponent<engine::Text>();
    EXPECT_EQ(count->text, std::to_string(budget));
    // A pair that does not match shows that moves are paid for presses, not for matches.
    const auto [a, b] = missPair();
    press(a);
    press(b);
    EXPECT_EQ(count->text, std::to_string(budget - 2));
}

TEST_F(LevelEndTest, TheHeaderShowsMovesOnlyInLimitedTriesAndTheTimeBarOnlyInTimeChallenge) {
    struct Case {
        const char* mode;
        bool timer, moves, bar;
    };
    // The timer and its bar are separate: NoTimeLimit shows the clock without a bar, TimeChallenge
    // shows both, and LimitedTries has the move count in place of either.
    for (const Case& c : {Case{"NoTimeLimit", true, false, false}, Case{"TimeChallenge", true, false, true},
                          Case{"LimitedTries", false, true, false}}) {
        play(c.mode, 3);
        EXPECT_EQ(ui().Header->findChild("Timer")->activeSelf(), c.timer) << c.mode;
        EXPECT_EQ(ui().Header->findChild("Moves")->activeSelf(), c.moves) << c.mode;
        EXPECT_EQ(ui().UIPanel->findChild("ProgressBar")->activeSelf(), c.bar) << c.mode;
        EXPECT_EQ(ui().UIPanel->findPath("LevelNo")->child(0)->getComponent<engine::Text>()->text, "3") << c.mode;
        EXPECT_EQ(Globals::activeScene, "GameScene");
    }
}

TEST_F(LevelEndTest, BoostsAddTenSecondsAndFiveMovesToTheBoardTheyStartWith) {
    const scenes::BoardTemplate& level3 = *scenes::boardForLevel(3);
    // The boosts are global flags read as a board starts, so they have to be set before play.
    Globals::istimeIncrease = true;
    Globals::ismoveIncrease = true;

    play("TimeChallenge", 3);
    EXPECT_EQ(clock().timer, level3.timerValue + 10) << "the clock shows the longer time before the first press";
    press(0);
    // The clock starts with the press and may already have lost a frame's time, hence the small
    // tolerance.
    EXPECT_NEAR(clock().timer, level3.timerValue + 10, 0.05);
    Globals::istimeIncrease = false;
    // The flag is off again by now, yet the running board keeps its ten extra seconds.
    EXPECT_EQ(board().timerValue, level3.timerValue + 10) << "read once, when the board starts";

    play("LimitedTries", 3);
    EXPECT_EQ(board().noOfMoves, level3.noOfMoves + 5);
    // The header must show the raised budget from the start, not the template's.
    EXPECT_EQ(ui().Header->findPath("Moves/Moves")->child(0)->getComponent<engine::Text>()->text,
              std::to_string(level3.noOfMoves + 5));
}

}  // namespace
