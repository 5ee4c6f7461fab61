// The screen controller on the real scenes: the dispatcher's names, "Home" and "Back" by the
// panel that holds them, the mode carousel, the hints, pause and resume (also when the
// window loses focus), moving on to the next level, and the reminder scheduled on the way
// to the background.

#include <optional>
#include <string>
#include <vector>

#include "board/GridHandller.h"
#include "board/Timer.h"
#include "engine/Picture.h"
#include "engine/ui/Image.h"
#include "leaderboard/LeaderBoardHandller.h"
#include "leaderboard/LeaderboardDetailBox.h"
#include "platform/share/ShareRecord.h"
#include "platform/tree/TreeValue.h"
#include "screens/Language.h"
#include "state/GameMode.h"
#include "tests/game/screens/MenuFixture.h"

namespace {

using menutest::MenuTest;

// Where a case starts. Every start has chosen "TimeChallenge", level 4 ("Grid5X4").
enum class Start { Menu, Shop, ModeSelection, TimePanel, Game, Paused, Trivia };

// What a press did: only what changed is filled in.
struct Outcome {
    std::map<std::string, bool> panels;  // panels shown or hidden by the press
    // Mode, level, grid and flag hold the value after the press, not a difference. Their defaults
    // repeat what begin() sets, so a plain Outcome{} reads as "the press did nothing".
    std::string gameMode = "TimeChallenge";
    int levelNo = 4;
    std::string gridSize = "Grid5X4";
    bool flag = false;
    std::string loaded;       // the scene loaded, "" for none
    std::string shared;       // the text handed to the share sheet, "" for none
    std::string leaderboard;  // the leaderboard now shown, "" when it did not change
    std::string hintText;     // the hint count's new text, "" when it did not change
};

// In the table tests begin() puts globals and panels in a known state, pressAndSee() takes a
// snapshot, presses and compares, and expectSame() holds the result against the case. The start
// must be complete before the snapshot, or its own panel changes would count as the button's. The
// longer tests open the menu or game themselves and read the controller directly.
class UIHandllerTest : public MenuTest {
protected:
    UIHandllerTest() {
        // The list grows by one text per share record. pressAndSee() compares its length before
        // and after, so sharing the same text twice still counts.
        shareSheet.setObserver([this](const platform::ShareRecord& record) { sharedTexts.push_back(record.text); });
    }

    // The flag is cleared first because an earlier case, such as a "Home" that leaves the game,
    // may have set it. The game starts pass mode and level to openGame(); the menu starts write
    // them into Globals by hand, with the grid name of level 4.
    void begin(Start start) {
        Globals::flag = false;
        if (start == Start::Game || start == Start::Paused || start == Start::Trivia) {
            openGame("TimeChallenge", 4);
            if (start == Start::Paused) ui().GamePause(ui().gameObject());
            if (start == Start::Trivia) {
                // No level is won here. Swapping the header for the trivia screen by hand gives
                // "Close" a shown screen to hide.
                ui().Header->setActive(false);
                ui().TriviaScreen->setActive(true);
            }
            return;
        }
        Globals::gameMode = "TimeChallenge";
        Globals::levelNo = 4;
        Globals::gridSize = "Grid5X4";
        openMenu();
        switch (start) {
            case Start::Shop:
                showOnly({"MenuPanel", "ShopPanel"});
                break;
            case Start::ModeSelection:
                showOnly({"modeSlctnPanel"});
                break;
            case Start::TimePanel:
                showOnly({"Mode2LevelSelection"});
                break;
            default:
                showOnly({"MenuPanel"});
                break;
        }
    }

    // A controller without a hint text reads as "", so the comparison around a press also works
    // where there is none.
    std::string hintText() { return ui().HintText ? ui().HintText->text : ""; }
    std::string leaderboard() {
        engine::GameObject* holder = engine.find("LeaderBoardHandller");
        auto* handler = holder ? holder->getComponent<LeaderBoardHandller>() : nullptr;
        return handler ? handler->shownMode() : "";
    }

    /// Press `button` and tell what changed.
    Outcome pressAndSee(engine::GameObject& button) {
        const auto panelsBefore = panels();
        const std::string hintBefore = hintText();
        const std::string boardBefore = leaderboard();
        const std::size_t sharesBefore = sharedTexts.size();
        // A press can load a scene, and the old controller goes with the old one. The handle then
        // turns false where a plain pointer would dangle, so it must be taken before the press.
        engine::Handle<UIHandller> controller(&ui());
        press(button);

        Outcome seen;
        seen.gameMode = Globals::gameMode;
        seen.levelNo = Globals::levelNo;
        seen.gridSize = Globals::gridSize;
        seen.flag = Globals::flag;
        if (sharedTexts.size() > sharesBefore) seen.shared = sharedTexts.back();
        // A vanished controller is the sign of a load. It also catches "Restart", which loads
        // "GameScene" over "GameScene" and could not be told by the scene's name. Returning here
        // leaves panels, hint and leaderboard empty, since comparing a new scene with the old
        // snapshot would mean nothing.
        if (!controller) {
            seen.loaded = engine.sceneName();
            return seen;
        }
        for (const auto& [name, shown] : panels()) {
            const auto before = panelsBefore.find(name);
            // "Settings" leaves MenuPanel true before and after, so just SettingPanel enters the
            // map. A panel missing from the first snapshot counts as changed too.
            if (before == panelsBefore.end() || before->second != shown) seen.panels[name] = shown;
        }
        if (hintText() != hintBefore) seen.hintText = hintText();
        if (leaderboard() != boardBefore) seen.leaderboard = leaderboard();
        return seen;
    }

    static void expectSame(const Outcome& seen, const Outcome& expected) {
        EXPECT_EQ(seen.panels, expected.panels);
        EXPECT_EQ(seen.gameMode, expected.gameMode);
        EXPECT_EQ(seen.levelNo, expected.levelNo);
        EXPECT_EQ(seen.gridSize, expected.gridSize);
        EXPECT_EQ(seen.flag, expected.flag);
        EXPECT_EQ(seen.loaded, expected.loaded);
        EXPECT_EQ(seen.shared, expected.shared);
        EXPECT_EQ(seen.leaderboard, expected.leaderboard);
        EXPECT_EQ(seen.hintText, expected.hintText);
    }

    std::vector<std::string> sharedTexts;
};

Outcome changes(std::map<std::string, bool> panels) {
    Outcome outcome;
    outcome.panels = std::move(panels);
    return outcome;
}
// The mode stays at its default, "TimeChallenge", so these cases also check that choosing a level
// keeps the mode.
Outcome level(int n, const char* grid) {
    Outcome outcome;
    outcome.levelNo = n;
    outcome.gridSize = grid;
    outcome.loaded = "GameScene";
    return outcome;
}

TEST_F(UIHandllerTest, EveryDispatchedNameDoesItsOwnThingAndNearMissesDoNothing) {
    struct Case {
        const char* name;
        const char* parent;  // the object the button stands in
        Start start;
        Outcome expected;
    };
    // The outcome comes in by value, the change edits that copy, and the copy is returned.
    // "Leaderboard", for example, takes a one-panel change and adds the board's name to it.
    auto with = [](Outcome o, auto change) {
        change(o);
        return o;
    };
    const std::string storeLinkText = "Come Play this amazing memory game! \n " + settings.storeLink;
    // "TimeChallenge" lists no new mode because the start already has it, while "NoTimeLimit" and
    // "LimitedTries" do. The level buttons from level 5 on are spelled with a small "x", but
    // "NextLevel" from level 4 gives "Grid6X5", so both spellings appear here.
    const std::vector<Case> cases = {
        {"Play", "MenuPanel", Start::Menu, changes({{"MenuPanel", false}, {"modeSlctnPanel", true}})},
        // These open over the menu, which stays shown.
        {"Settings", "MenuPanel", Start::Menu, changes({{"SettingPanel", true}})},
        {"Shop", "MenuPanel", Start::Menu, changes({{"ShopPanel", true}})},
        {"Leaderboard", "MenuPanel", Start::Menu,
         with(changes({{"LeaderBoardPanel", true}}), [](Outcome& o) { o.leaderboard = "NoTimeLimitMode"; })},
        {"Home", "ShopPanel", Start::Shop, changes({{"ShopPanel", false}})},
        {"Back", "Mode2LevelSelection", Start::TimePanel,
         with(changes({{"Mode2LevelSelection", false}, {"MenuPanel", true}}), [](Outcome& o) { o.gameMode = ""; })},
        {"NoTimeLimit", "ModeSelectionPanel", Start::ModeSelection,
         with(changes({{"modeSlctnPanel", false}, {"Mode1LevelSelection", true}}),
              [](Outcome& o) { o.gameMode = "NoTimeLimit"; })},
        {"TimeChallenge", "ModeSelectionPanel", Start::ModeSelection,
         changes({{"modeSlctnPanel", false}, {"Mode2LevelSelection", true}})},
        {"LimitedTries", "ModeSelectionPanel", Start::ModeSelection,
         with(changes({{"modeSlctnPanel", false}, {"Mode3LevelSelection", true}}),
              [](Outcome& o) { o.gameMode = "LimitedTries"; })},
        // The carousel starts at position 1.
        {"NavLeft", "LeaderBoardPanel", Start::Menu,
         with(Outcome{}, [](Outcome& o) { o.leaderboard = "LimitedMovesMode"; })},
        {"NavRight", "LeaderBoardPanel", Start::Menu,
         with(Outcome{}, [](Outcome& o) { o.leaderboard = "TimeLimitMode"; })},
        {"Grid3X2", "Levels", Start::TimePanel, level(1, "Grid3X2")},
        {"Grid4X3", "Levels", Start::TimePanel, level(2, "Grid4X3")},
        {"Grid4X4", "Levels", Start::TimePanel, level(3, "Grid4X4")},
        {"Grid5X4", "Levels", Start::TimePanel, level(4, "Grid5X4")},
        {"Grid6x5", "Levels", Start::TimePanel, level(5, "Grid6x5")},
        {"Grid6x6", "Levels", Start::TimePanel, level(6, "Grid6x6")},
        {"Grid6x7", "Levels", Start::TimePanel, level(7, "Grid6x7")},
        {"Grid6x8", "Levels", Start::TimePanel, level(8, "Grid6x8")},
        {"Grid7x8", "Levels", Start::TimePanel, level(9, "Grid7x8")},
        {"Grid8x8", "Levels", Start::TimePanel, level(10, "Grid8x8")},
        {"Share", "MenuPanel", Start::Menu, with(Outcome{}, [&](Outcome& o) { o.shared = storeLinkText; })},
        {"Pause", "Header", Start::Game, changes({{"PausePopUp", true}})},
        {"PausePopUp", "PauseScreen", Start::Paused, changes({{"PausePopUp", false}})},
        {"Hint", "Header", Start::Game, with(Outcome{}, [](Outcome& o) { o.hintText = "01"; })},
        {"Restart", "LosePopUp", Start::Game, with(Outcome{}, [](Outcome& o) { o.loaded = "GameScene"; })},
        {"PlayAgain", "WinPopUp", Start::Game, with(Outcome{}, [](Outcome& o) { o.loaded = "GameScene"; })},
        {"NextLevel", "WinPopUp", Start::Game, level(5, "Grid6X5")},
        {"ShareScreenShot", "WinPopUp", Start::Game,
         with(Outcome{}, [](Outcome& o) { o.shared = "Come and play this exciting game. I have won this level"; })},
        {"Close", "Card", Start::Trivia, changes({{"TriviaScreen", false}, {"WinPopUp", true}})},
        // Names are compared exactly.
        {"play", "MenuPanel", Start::Menu, {}},
        {"PLAY", "MenuPanel", Start::Menu, {}},
        {"settings", "MenuPanel", Start::Menu, {}},
        {"Grid6X5", "Levels", Start::TimePanel, {}},  // the next level's spelling is no level button
        {"grid3X2", "Levels", Start::TimePanel, {}},
        {"NavRight ", "LeaderBoardPanel", Start::Menu, {}},
        {"timechallenge", "ModeSelectionPanel", Start::ModeSelection, {}},
        {"hint", "Header", Start::Game, {}},
        {"close", "Card", Start::Trivia, {}},
        {"Unknown", "MenuPanel", Start::Menu, {}},
        {"", "MenuPanel", Start::Menu, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.name + "' in " + c.parent);
        // A press may have loaded another scene or hidden panels, so the start is built anew for
        // each case. The button is made after that, in the scene begin() has opened.
        begin(c.start);
        expectSame(pressAndSee(standIn(c.name, c.parent)), c.expected);
    }
}

TEST_F(UIHandllerTest, HomeGoesToTheMenuFromEveryMenuPanelAndLeavesTheGameFromAnyOtherPanel) {
    struct Case {
        const char* panel;  // the panel that holds "Home", by its object name
        const char* field;  // the same panel as the controller's field
    };
    // The object name finds the button; the field name shows the panel and keys the expected
    // changes. They differ in two rows: "ModeSelectionPanel" is the field "modeSlctnPanel", and
    // "LevelSelection" is "LevelSlctnPanel".
    const Case menuPanels[] = {
        {"SettingPanel", "SettingPanel"},
        {"ShopPanel", "ShopPanel"},
        {"ModeSelectionPanel", "modeSlctnPanel"},
        {"Mode1LevelSelection", "Mode1LevelSelection"},
        {"Mode2LevelSelection", "Mode2LevelSelection"},
        {"Mode3LevelSelection", "Mode3LevelSelection"},
        {"LevelSelection", "LevelSlctnPanel"},
        {"LeaderBoardPanel", "LeaderBoardPanel"},
    };
    for (const Case& c : menuPanels) {
        SCOPED_TRACE(c.panel);
        begin(Start::Menu);
        // With this panel alone shown, "Home" must change exactly two entries: the panel goes and
        // MenuPanel comes. Had the menu been shown already, its return could not be seen.
        showOnly({c.field});
        // The scene's own "Home" of that panel.
        expectSame(pressAndSee(*engine.findAllByPath(std::string(c.panel) + "/Home", false).at(0)),
                   changes({{c.field, false}, {"MenuPanel", true}}));
    }

    // Any other panel: the game scene's homes, and a near miss of a menu panel's name.
    Outcome leaves;
    // Mode, level and grid keep their defaults, so leaving the game must set the flag without
    // losing the choice made before.
    leaves.flag = true;
    leaves.loaded = "MenuScene";
    for (const char* path : {"WinPopUp/Home", "LosePopUp/Home"}) {
        SCOPED_TRACE(path);
        begin(Start::Game);
        // Nobody wins or loses here, so both cards are brought up by hand, and one set-up serves
        // either path.
        ui().WinPopUp->setActive(true);
        ui().LoosePopUp->setActive(true);
        expectSame(pressAndSee(*engine.findAllByPath(path, false).at(0)), leaves);
    }
    begin(Start::Menu);
    // The small "s" makes this no menu panel, so the press loads "MenuScene" although the menu is
    // already open.
    expectSame(pressAndSee(standIn("Home", "settingPanel")), leaves);
}

TEST_F(UIHandllerTest, BackFromALevelPanelGoesToTheMainMenuAndForgetsTheMode) {
    // "LevelSelection" is the odd one out: it leads back to the mode selection rather than the
    // menu, yet forgets the mode as the three numbered level panels do. Settings and shop pass
    // false, because the mode must survive a visit to them.
    auto backTo = [](std::map<std::string, bool> panels, bool forgetsMode) {
        Outcome o = changes(std::move(panels));
        if (forgetsMode) o.gameMode = "";
        return o;
    };
    struct Case {
        const char* panel;
        const char* field;
        Outcome expected;
    };
    const std::vector<Case> cases = {
        {"SettingPanel", "SettingPanel", backTo({{"SettingPanel", false}, {"MenuPanel", true}}, false)},
        {"ShopPanel", "ShopPanel", backTo({{"ShopPanel", false}, {"MenuPanel", true}}, false)},
        {"LevelSelection", "LevelSlctnPanel", backTo({{"LevelSlctnPanel", false}, {"modeSlctnPanel", true}}, true)},
        {"Mode1LevelSelection", "Mode1LevelSelection",
         backTo({{"Mode1LevelSelection", false}, {"MenuPanel", true}}, true)},
        {"Mode2LevelSelection", "Mode2LevelSelection",
         backTo({{"Mode2LevelSelection", false}, {"MenuPanel", true}}, true)},
        {"Mode3LevelSelection", "Mode3LevelSelection",
         backTo({{"Mode3LevelSelection", false}, {"MenuPanel", true}}, true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panel);
        begin(Start::Menu);
        showOnly({c.field});
        expectSame(pressAndSee(*engine.findAllByPath(std::string(c.panel) + "/Back", false).at(0)), c.expected);
    }
    // Any other panel does nothing, a near miss of a level panel's name included.
    for (const char* parent : {"ModeSelectionPanel", "mode2LevelSelection", "MenuPanel"}) {
        SCOPED_TRACE(parent);
        // Starting on Mode2LevelSelection gives a wrong match something to change. If
        // "mode2LevelSelection" were taken for the real panel, that panel would hide and the mode
        // would be cleared.
        begin(Start::TimePanel);
        expectSame(pressAndSee(standIn("Back", parent)), Outcome{});
    }
}

TEST_F(UIHandllerTest, TheCarouselStepsRoundItsThreePicturesAndShowsEachModesLeaderboard) {
    openMenu();
    showOnly({"MenuPanel"});
    press("MenuPanel/Leaderboard");
    ASSERT_EQ(leaderboard(), "NoTimeLimitMode");
    ASSERT_EQ(ui().counter, 1);
    // Both arrays are indexed by the counter. A picture's name need not be its board's name:
    // position 0 pairs "LimitedTriesMode" with the board "LimitedMovesMode".
    const char* const pictures[] = {"LimitedTriesMode", "NoTimeLimitMode", "TimeChallengeMode"};
    const char* const boards[] = {"LimitedMovesMode", "NoTimeLimitMode", "TimeLimitMode"};

    struct Step {
        const char* button;
        int position;
    };
    // Starting from 1, the steps wrap at both ends: the second goes right from 2 to 0, and the
    // fifth goes left from 0 to 2.
    for (const Step& step :
         {Step{"NavRight", 2}, Step{"NavRight", 0}, Step{"NavRight", 1}, Step{"NavLeft", 0}, Step{"NavLeft", 2}}) {
        press(std::string("LeaderBoardPanel/") + step.button);
        EXPECT_EQ(ui().counter, step.position) << step.button;
        ASSERT_NE(ui().GameModeImage->picture, nullptr);
        EXPECT_EQ(ui().GameModeImage->picture, ui()._mode[static_cast<std::size_t>(step.position)]);
        EXPECT_EQ(ui().GameModeImage->picture->name(), pictures[step.position]);
        EXPECT_EQ(leaderboard(), boards[step.position]);
    }
    EXPECT_EQ(Globals::gameMode, "") << "the carousel only chooses a leaderboard";

    // Opening the panel again shows the no-time-limit board under its own picture (not the one
    // shown last), and the arrows go on from there.
    press("LeaderBoardPanel/Home");
    // The carousel was left at position 2. If reopening reset the board but not the counter, the
    // next "NavRight" would go from 2 to 0 instead of from 1 to 2.
    press("MenuPanel/Leaderboard");
    EXPECT_EQ(leaderboard(), "NoTimeLimitMode");
    EXPECT_EQ(ui().GameModeImage->picture->name(), "NoTimeLimitMode");
    EXPECT_EQ(ui().counter, 1);
    press("LeaderBoardPanel/NavRight");
    EXPECT_EQ(ui().counter, 2);
    EXPECT_EQ(leaderboard(), "TimeLimitMode");
    // Goes from 2 to 0, so that the next step right lands on 1, the picture renamed below, while
    // the board shown is still that of position 0.
    press("LeaderBoardPanel/NavRight");

    // A picture under another name only changes the image.
    ui()._mode[1]->setName("Sunset");
    press("LeaderBoardPanel/NavRight");
    EXPECT_EQ(ui().GameModeImage->picture->name(), "Sunset");
    EXPECT_EQ(leaderboard(), "LimitedMovesMode");
}

TEST_F(UIHandllerTest, ADaysBoardShowsItsModeAndDayOverItsRowsAndTheCarouselBringsItsOwnModeBack) {
    // The three measures differ, so the rank "20" expected below points to the moves, the measure
    // of a limited-tries board, and not to the score or the seconds.
    const auto entry =
        platform::TreeValue::parseJson(R"({"score": 64, "moves": 20, "seconds": 31.5, "name": "Ada", "picture": ""})");
    ASSERT_TRUE(entry);
    // The path runs through the day and the mode to the player. showDailyLeaderboard() below is
    // given the same day and mode, so this entry is the single row it should show.
    tree.root().child("Daily").child("2026-12-25").child("LimitedTries").child("p1").setValue(*entry);
    openMenu();
    showOnly({"MenuPanel"});
    press("MenuPanel/Leaderboard");
    auto* caption = engine.findAllByPath("LeaderBoardPanel/ModeName", false).front()->getComponent<engine::Text>();
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text, "Relax");
    auto* handler = engine.find("LeaderBoardHandller")->getComponent<LeaderBoardHandller>();

    struct Case {
        const char* language;
        const char* daily;
        const char* rankLabel;
        const char* carouselNext;  // the carousel's mode one step right of where it stood
    };
    for (const Case& c : {Case{"en", "Daily board 2026-12-25: Count your moves", "Moves", "Beat the clock"},
                          Case{"de", "Tag 2026-12-25: Zähl deine Züge", "Züge", "Gegen die Uhr"},
                          Case{"es", "Tablero del 2026-12-25: Jugadas contadas", "Jugadas", "Contra el reloj"}}) {
        SCOPED_TRACE(c.language);
        // The language changes while the leaderboard is open. The caption and the rank label are
        // read after that, so both must follow the new choice.
        ASSERT_TRUE(language::choose(engine, c.language));
        handler->showDailyLeaderboard("2026-12-25", GameMode::LimitedTries);
        engine.runFrames(2);
        EXPECT_EQ(caption->text, c.daily);
        EXPECT_EQ(ui().GameModeImage->picture->name(), "LimitedTriesMode");
        const auto rows = handler->shownRows();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0]->RankLabel->text, c.rankLabel);
        EXPECT_EQ(rows[0]->Rank->text, "20");

        // The day's board shows the limited-tries picture, but the carousel still stands at 1, so
        // a step right gives position 2, "TimeLimitMode". Had the day's board moved the carousel
        // to its picture's place, 0, the step would have given "NoTimeLimitMode".
        press("LeaderBoardPanel/NavRight");
        EXPECT_EQ(leaderboard(), "TimeLimitMode");
        EXPECT_EQ(caption->text, c.carouselNext);
        EXPECT_EQ(ui().GameModeImage->picture->name(), "TimeChallengeMode");
        // Back from 2 to 1, so the next language starts from the same position.
        press("LeaderBoardPanel/NavLeft");
    }
}

TEST_F(UIHandllerTest, EachBoardGivesTwoHintsOrFiveWithTheBoostAndEachRevealsEveryFace) {
    for (const bool boost : {false, true}) {
        SCOPED_TRACE(boost ? "with the hint boost" : "without");
        // Clears what the pass before left in the globals. The boost has to be set after this and
        // before the board opens, because the board's first hint count already depends on it.
        Globals::reset();
        Globals::isHintIncreased = boost;
        openGame("NoTimeLimit", 2);
        GridHandller& board = *engine.findComponent<GridHandller>();
        const int hints = boost ? 5 : 2;
        EXPECT_EQ(hintText(), "0" + std::to_string(hints));
        // A tile's first child is its face, and activeSelf() adds 1 for a face that is up. Level 2
        // has 12 tiles, so 12 means the whole board and 0 means that it is covered again.
        auto facesUp = [&] {
            int up = 0;
            for (std::size_t i = 0; i < board.gameObject().childCount(); ++i)
                up += board.gameObject().child(i)->child(0)->activeSelf();
            return up;
        };
        // Without the boost `left` runs 1, 0; with it 4, 3, 2, 1, 0. It is the count expected
        // after the press.
        for (int left = hints - 1; left >= 0; --left) {
            press("Hint");
            EXPECT_EQ(hintText(), "0" + std::to_string(left));
            EXPECT_EQ(facesUp(), 12) << "a hint shows every face";
            // The extra tenth of a second carries the clock past the end of the hint, so the faces
            // are down before they are counted and before the next press.
            seconds(board.hintTime + 0.1);
            EXPECT_EQ(facesUp(), 0);
        }
        // One press more than there are hints: the count must stay at "00" rather than drop below
        // zero, and no face may turn.
        press("Hint");
        EXPECT_EQ(hintText(), "00");
        EXPECT_EQ(facesUp(), 0) << "no hints left";

        // A replay is a new board with its hints afresh.
        press(standIn("Restart", "LosePopUp"));
        engine.runFrame();
        EXPECT_EQ(hintText(), "0" + std::to_string(hints));
    }
}

TEST_F(UIHandllerTest, PausingAndResumingTwiceLeavesTwoHiddenPauseScreensAndOneBanner) {
    openGame("NoTimeLimit", 3);
    // The banner may take some frames to come, so the test waits for it. It has to be there before
    // the first pause, or an empty list afterwards would prove nothing.
    ASSERT_TRUE(frameUntil([&] { return ads.shownBanners().size() == 1; })) << "the board asks for a banner";
    GridHandller& board = *engine.findComponent<GridHandller>();
    Timer& clock = *board.timerText->gameObject().getComponent<Timer>();
    press(*board.gameObject().child(0));
    ASSERT_TRUE(clock.startTimer) << "the first press starts the clock";

    // The controller's field holds just the latest pause screen, so the screens are collected
    // here. A handle turns false when its object is destroyed, which lets the end of the test tell
    // hidden from destroyed.
    std::vector<engine::Handle<engine::GameObject>> screens;
    for (int trip = 0; trip < 2; ++trip) {
        SCOPED_TRACE(trip);
        press("Pause");
        ASSERT_TRUE(ui().PausePopUp);
        screens.emplace_back(ui().PausePopUp);
        EXPECT_TRUE(ui().PausePopUp->activeInScene());
        EXPECT_EQ(ui().PausePopUp->parent(), engine.find("Canvas"));
        EXPECT_FALSE(clock.startTimer);
        EXPECT_EQ(engine.time().timeScale, 1.0f) << "only the level clock stops";
        EXPECT_TRUE(frameUntil([&] { return ads.shownBanners().empty(); })) << "the pause removes the banner";

        // The button that resumes has the same name as the field holding the screen. Pressing it
        // hides the screen and brings the banner back, but leaves the clock stopped.
        press(*ui().PausePopUp->findChild("PausePopUp"));
        EXPECT_FALSE(ui().PausePopUp->activeSelf());
        EXPECT_FALSE(clock.startTimer) << "resuming does not restart the clock";
        EXPECT_TRUE(frameUntil([&] { return ads.shownBanners().size() == 1; }));
    }
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_NE(screens[0].get(), screens[1].get()) << "every pause makes its own screen";
    for (const auto& screen : screens) {
        ASSERT_TRUE(screen) << "hidden, not destroyed";
        EXPECT_FALSE(screen->activeSelf());
    }
    // Gives a second banner, asked for by either trip, time to show up.
    seconds(0.5);
    EXPECT_EQ(ads.shownBanners().size(), 1u);

    // The next tile press starts the clock again.
    press(*board.gameObject().child(1));
    EXPECT_TRUE(clock.startTimer);
}

TEST_F(UIHandllerTest, LosingTheWindowsFocusDuringABoardPausesItAsThePauseButtonDoes) {
    // `before` brings the open board into the named state. `paused` tells whether losing the focus
    // must make a new pause screen, so it is false for a board that is already paused.
    struct Case {
        const char* name;
        std::function<void(GridHandller&)> before;
        bool paused;
    };
    const std::vector<Case> cases = {
        {"a board being played", [&](GridHandller& board) { press(*board.gameObject().child(0)); }, true},
        {"a board before its first press", [](GridHandller&) {}, true},
        {"a board already paused", [&](GridHandller&) { press("Pause"); }, false},
        {"a lost board waiting for its card", [](GridHandller& board) { board.LoseLevel(LossReason::TimeUp); }, false},
        {"the trivia after a win",
         [&](GridHandller& board) {
             // With the board's object switched off and the trivia up, there is no board in play
             // to pause.
             board.gameObject().setActive(false);
             ui().TriviaScreen->setActive(true);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openGame("TimeChallenge", 2);
        GridHandller& board = *engine.findComponent<GridHandller>();
        Timer& clock = *board.timerText->gameObject().getComponent<Timer>();
        c.before(board);
        // Kept to tell a new pause screen from the one that "Pause" has already made.
        const engine::Handle<engine::GameObject> earlier = ui().PausePopUp;

        // The window sends the application pause with the focus loss.
        engine.queueApplicationPause(true);
        engine.queueFocusChange(false);
        engine.runFrame();
        // The application pause and the focus loss both arrive in this frame, yet they must leave
        // one reminder, not two.
        EXPECT_EQ(notifications.pending().size(), 1u) << "the reminder is set as before";
        // For the board already paused the field is set but equals `earlier`, so this is false.
        // For a board being played it holds a screen that was not there before, so it is true.
        const bool newScreen = ui().PausePopUp && !(ui().PausePopUp == earlier.get());
        EXPECT_EQ(newScreen, c.paused);
        if (c.paused) {
            EXPECT_TRUE(ui().PausePopUp->activeInScene());
            EXPECT_FALSE(clock.startTimer);
            EXPECT_TRUE(frameUntil([&] { return ads.shownBanners().empty(); })) << "the pause removes the banner";
        }

        // Coming back finds the pause screen still up.
        engine.queueApplicationPause(false);
        engine.queueFocusChange(true);
        engine.runFrame();
        // Coming back withdraws the reminder but does not resume the level: the pause screen stays
        // up and the clock stays stopped.
        EXPECT_TRUE(notifications.pending().empty());
        if (c.paused) {
            EXPECT_TRUE(ui().PausePopUp->activeInScene());
            EXPECT_FALSE(clock.startTimer);
        }
    }

    // The menu has no board to pause.
    openMenu();
    engine.queueFocusChange(false);
    engine.runFrame();
    EXPECT_FALSE(ui().PausePopUp);
}

TEST_F(UIHandllerTest, NextLevelMovesOnWithTheUpperCaseNameAndThereIsNoneAfterTheLast) {
    struct Case {
        int won;
        int next;
        const char* grid;
        int tiles;
    };
    // The middle row goes to "Grid6X5", where the level button says "Grid6x5". The tile count is
    // the product in the name, 6 × 5 = 30, so the capital spelling must lay out a full board too.
    // The last row reaches level 10, the end of the list.
    for (const Case& c : {Case{1, 2, "Grid4X3", 12}, Case{4, 5, "Grid6X5", 30}, Case{9, 10, "Grid8x8", 64}}) {
        SCOPED_TRACE(c.won);
        openGame("LimitedTries", c.won);
        ASSERT_TRUE(engine.findAllByPath("WinPopUp/NextLevel", false).at(0)->activeSelf());
        press(standIn("NextLevel", "WinPopUp"));
        engine.runFrame();
        EXPECT_EQ(Globals::levelNo, c.next);
        EXPECT_EQ(Globals::gridSize, c.grid);
        EXPECT_EQ(Globals::gameMode, "LimitedTries");
        ASSERT_NE(engine.findComponent<GridHandller>(), nullptr);
        EXPECT_EQ(engine.findComponent<GridHandller>()->gameObject().childCount(), static_cast<std::size_t>(c.tiles));
    }

    // Level 10's win screen offers no next level, and the name does nothing there.
    openGame("LimitedTries", 10);
    EXPECT_FALSE(engine.findAllByPath("WinPopUp/NextLevel", false).at(0)->activeSelf());
    // As in pressAndSee(), the handle tells of a load: it stays true if the controller survives
    // the press.
    engine::Handle<UIHandller> controller(&ui());
    press(standIn("NextLevel", "WinPopUp"));
    EXPECT_TRUE(controller) << "no scene load";
    EXPECT_EQ(Globals::levelNo, 10);
    EXPECT_EQ(Globals::gridSize, "Grid8x8");
}

TEST_F(UIHandllerTest, AWinCardWithoutANextLevelKeepsNoGapWhereItWas) {
    // What the player sees of a card: the score box's bottom to the first row of buttons,
    // the last button's bottom to the card's, and the card's middle.
    struct Spacing {
        float underScores, underButtons, middle;
    };
    auto spacing = [&] {
        // The controller's field holds the whole screen; the card is its child of the same name.
        engine::GameObject& card = *ui().WinPopUp->findChild("WinPopUp");
        const engine::Rect scores = card.findChild("ScoreList")->rect;
        // Starting values for the minimum and maximum: 1e9 gives way to the first button's top,
        // and 0 to its bottom.
        float firstRow = 1e9f, lastBottom = 0;
        for (std::size_t i = 0; i < card.childCount(); ++i) {
            const engine::GameObject& part = *card.child(i);
            // A hidden "NextLevel" must not count as a button, so that a gap left in its place
            // would widen one of the two spacings.
            if (!part.activeSelf() || !part.getComponent<engine::Button>()) continue;
            firstRow = std::min(firstRow, part.rect.y);
            lastBottom = std::max(lastBottom, part.rect.y + part.rect.h);
        }
        // Parts are measured from the card's top, the card from its parent's. A card 400 high at y
        // 100 has its middle at 300; cut to 340, it must move to y 130 to keep it.
        return Spacing{firstRow - (scores.y + scores.h), card.rect.h - lastBottom, card.rect.y + card.rect.h / 2};
    };
    openGame("LimitedTries", 9);
    // Level 9 has a next level, so its card with the button shown is the measure for the others.
    const Spacing usual = spacing();
    // The last level hides it as the board starts; the day's board and a replay hide it again
    // as the card comes up.
    openGame("LimitedTries", 10);
    // The first pass measures the card as the board's start left it, the second after
    // hideNextLevel() has run on a button already hidden. If that call closed the gap again, the
    // card would shrink twice and the second pass would differ.
    for (int hidden = 1; hidden <= 2; ++hidden) {
        SCOPED_TRACE(hidden);
        EXPECT_FALSE(engine.findAllByPath("WinPopUp/NextLevel", false).at(0)->activeSelf());
        const Spacing now = spacing();
        EXPECT_FLOAT_EQ(now.underScores, usual.underScores);
        EXPECT_FLOAT_EQ(now.underButtons, usual.underButtons);
        EXPECT_FLOAT_EQ(now.middle, usual.middle) << "the shorter card stays centred";
        ui().hideNextLevel();
    }
}

TEST_F(UIHandllerTest, GoingToTheBackgroundSchedulesOneReminderADayAheadAndComingBackWithdrawsIt) {
    const platform::NotificationChannel channel{"game_123", "Test Channel", platform::NotificationImportance::High,
                                                "Generic notifications"};
    for (const bool game : {false, true}) {
        SCOPED_TRACE(game ? "game scene" : "menu scene");
        if (game) {
            openGame("NoTimeLimit", 1);
        } else {
            openMenu();
        }
        // The second trip checks that coming back left nothing behind: a reminder still waiting
        // from the first would make two.
        for (int trip = 0; trip < 2; ++trip) {
            // The time is read on both sides of the frame that schedules the reminder, so the fire
            // time must lie between the two readings plus 24 hours. However long the frame takes,
            // the range widens with it.
            const auto before = std::chrono::system_clock::now();
            engine.queueApplicationPause(true);
            engine.runFrame();
            const auto after = std::chrono::system_clock::now();
            const auto pending = notifications.pending();
            ASSERT_EQ(pending.size(), 1u) << "trip " << trip;
            const platform::Notification& reminder = pending[0].notification;
            EXPECT_EQ(reminder.title, "Play game");
            EXPECT_EQ(reminder.text, "You have not logged in for 24 Hours");
            EXPECT_EQ(reminder.smallIcon, "icon1");
            EXPECT_EQ(reminder.largeIcon, "icon2");
            EXPECT_EQ(reminder.channelId, "game_123");
            EXPECT_GE(reminder.fireTime, before + std::chrono::hours(24));
            EXPECT_LE(reminder.fireTime, after + std::chrono::hours(24));
            ASSERT_EQ(notifications.channels().size(), 1u);
            EXPECT_EQ(notifications.channels()[0], channel);

            engine.queueApplicationPause(false);
            engine.runFrame();
            EXPECT_TRUE(notifications.pending().empty());
            EXPECT_TRUE(notifications.channels().empty()) << "the channel goes with it";
        }
    }
}

}  // namespace
