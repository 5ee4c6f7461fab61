// The level clock: what it shows, how the countdown drains its bar, and the loss when
// the time is up.

#include "engine/ui/Image.h"
#include "tests/game/GameSceneFixture.h"

namespace {

using gametest::GameSceneTest;

// Timer::format is checked on its own, and the other tests play a level and watch the running
// clock through its text, its bar and the lose pop-up. They set timerValue after play and before
// the first press, because that press starts the clock from it. Time then passes only through
// frames, so each expected value follows from the seconds run since that press.
TEST(TimerFormat, ShowsTwoDigitMinutesAndWholeSeconds) {
    // Fractions are cut off, not rounded: 59.99 still shows 00:59. A value just below zero, as
    // when a last frame oversteps the end, shows 00:00 and no minus sign.
    const std::vector<std::pair<float, const char*>> cases = {
        {75.0f, "01:15"}, {5.2f, "00:05"},   {59.0f, "00:59"},  {59.99f, "00:59"},  {60.0f, "01:00"},
        {0.0f, "00:00"},  {-0.01f, "00:00"}, {600.0f, "10:00"}, {3599.5f, "59:59"},
    };
    for (const auto& [seconds, shown] : cases) EXPECT_EQ(Timer::format(seconds), shown) << seconds;
}

class TimerTest : public GameSceneTest {
protected:
    engine::Image& bar() { return *board().ProgressBar->findChild("Base")->getComponent<engine::Image>(); }
    engine::Text& shown() { return *board().timerText; }
};

TEST_F(TimerTest, ACountdownOfAMinuteShows59AndDrainsItsBarOneSecondAfterTheFirstPress) {
    play("TimeChallenge", 2);
    board().timerValue = 60;
    press(openPairs()[0].first);  // the clock counts the press's own frame already
    // With the press's own frame this makes 60 frames, one second: 60 - 1 = 59 s left, a fill of
    // 59/60. The 29 s after it bring the clock to 30 of 60, which is half the bar.
    engine.runFrames(59);
    EXPECT_EQ(shown().text, "00:59");
    EXPECT_NEAR(bar().fillAmount, 59.0 / 60.0, 1e-3);
    seconds(29);
    EXPECT_NEAR(bar().fillAmount, 0.5, 1e-3) << "the bar falls linearly";
}

TEST_F(TimerTest, RunningOutOfTimeLosesTheLevelSaysSoAfterABeatAndWritesNothing) {
    useRecordStore();
    play("TimeChallenge", 2);
    board().timerValue = 3;
    // The one match starts the clock and earns 2 points, so a score exists that the loss can show
    // but must not store.
    matchOnePair();
    // 2.9 s is just short of the 3 s limit, and the 0.2 s that follow carry the clock past it.
    seconds(2.9);
    EXPECT_TRUE(board().gameObject().activeSelf());
    seconds(0.2);
    // Lost: the board stays in view at 00:00 for a beat, without its level chip.
    EXPECT_TRUE(board().levelOver());
    EXPECT_EQ(Globals::levelScore, 2);
    EXPECT_EQ(shown().text, "00:00");
    EXPECT_TRUE(board().gameObject().activeSelf());
    EXPECT_FALSE(ui().LoosePopUp->activeSelf());
    EXPECT_FALSE(ui().UIPanel->findChild("LevelNo")->activeSelf()) << "the level chip goes, as on a win";
    seconds(GridHandller::kLoseBeatSeconds);
    EXPECT_FALSE(board().gameObject().activeSelf());
    EXPECT_TRUE(ui().LoosePopUp->activeSelf());
    EXPECT_FALSE(ui().Header->activeSelf());
    EXPECT_FALSE(board().ProgressBar->activeSelf());
    EXPECT_EQ(ui().LoosePopUp->findPath("LosePopUp/Reason")->getComponent<engine::Text>()->text, "Time's up");
    seconds(1);
    EXPECT_EQ(ui().LoosePopUp->findPath("LosePopUp/Score")->getComponent<engine::Text>()->text, "2");
    EXPECT_EQ(storedRecord<TImeLimit>(2)->Star, 0);
    EXPECT_EQ(storedRecord<TImeLimit>(2)->Score, 0);
    // The list counts from 0, so entry 1 is level 2. The copy in memory must stay as untouched as
    // the stored record.
    EXPECT_EQ(Globals::TimeLimitList[1]->Star, 0);
}

TEST_F(TimerTest, OnlyTheCountdownEverRunsOut) {
    for (const char* mode : {"NoTimeLimit", "LimitedTries"}) {
        play(mode, 1);
        board().timerValue = 1;
        press(openPairs()[0].first);
        // Five seconds against a limit of one: a countdown would have been lost long before.
        seconds(5);
        EXPECT_TRUE(board().gameObject().activeSelf()) << mode;
        EXPECT_FALSE(ui().LoosePopUp->activeSelf()) << mode;
    }
    // The clock here belongs to the last mode of the loop, so "LimitedTries" has to stay last in
    // the list.
    EXPECT_EQ(clock().timer, 0.0f) << "\"LimitedTries\" does not count";
}

TEST_F(TimerTest, AfterAPauseTheNextPressGoesOnFromTheTimeTheClockShowed) {
    struct Case {
        const char* mode;
        float atPause, afterRestart;
    };
    // A countdown that started again from full would make every level winnable by pausing.
    for (const Case& c : {Case{"NoTimeLimit", 2.0f, 3.0f}, Case{"TimeChallenge", 28.0f, 27.0f}}) {
        play(c.mode, 2);
        board().timerValue = 30;
        // Two different pictures, so the second press ends in a miss and the level simply goes on.
        const auto [a, b] = missPair();
        press(a);
        seconds(2);
        clock().startTimer = false;  // what the pause does
        seconds(3);
        // Two seconds ran before the stop: 0 + 2 = 2 counting up, 30 - 2 = 28 counting down. The
        // three stopped seconds add nothing.
        EXPECT_NEAR(clock().timer, c.atPause, 0.05) << c.mode << ": a stopped clock does not move";
        press(b);
        EXPECT_TRUE(clock().startTimer) << c.mode;
        seconds(1);
        EXPECT_NEAR(clock().timer, c.afterRestart, 0.05) << c.mode;
        // If the full time were taken again from the remaining 28 s, the bar would jump back to
        // full after the pause.
        EXPECT_EQ(clock().actualTime, 30.0f) << c.mode << ": the bar still measures the full time";
    }
}

}  // namespace
