/*
 * Builds the menu's way into the day's boards, the statistics and the replays. Every panel is made
 * once, hidden, under the canvas, and pressing a button only switches panels on or off, loads the
 * game scene or calls a component. The statistics panel carries the button that leads to the
 * replays, so that panel is built from there. Press actions run long after these functions return,
 * so they hold engine handles and test them at press time instead of keeping references.
 */
#include "scenes/HistoryPanels.h"

#include <string>

#include "engine/Engine.h"
#include "engine/English.h"
#include "engine/ui/Button.h"
#include "leaderboard/LeaderBoardHandller.h"
#include "scenes/DailyStart.h"
#include "scenes/SceneKit.h"
#include "scenes/StatsPanel.h"
#include "screens/ReplayList.h"
#include "state/DailyDate.h"
#include "state/GameMode.h"

namespace scenes {

namespace {

using engine::english;
using engine::GameObject;
using namespace kit;

// Compares addresses, not contents, so the argument must be the shared GameMode object itself; a
// copy of NoTimeLimit would get kStepsColor, as any other mode does.
engine::Color colorOf(const GameMode& mode) {
    if (&mode == &GameMode::NoTimeLimit) return kRelaxColor;
    if (&mode == &GameMode::TimeChallenge) return kClockColor;
    return kStepsColor;
}

// An object without a Button is left alone and the action is dropped without notice.
void onPress(GameObject& object, std::function<void()> action) {
    if (auto* pressable = object.getComponent<engine::Button>()) pressable->addPressAction(std::move(action));
}

// Shows `open` over the menu; its "Close" button hides it again.
void opens(GameObject& trigger, GameObject& open) {
    engine::Handle<GameObject> panelHandle(&open);
    onPress(trigger, [panelHandle] {
        if (panelHandle) panelHandle->setActive(true);
    });
}

// The panel covers the 720 x 1280 screen and is returned for the caller to fill. The title ends at
// y 170 and the close button starts at 1150, so contents belong between them.
GameObject& historyPanel(GameObject& canvas, const std::string& name, const std::string& heading) {
    GameObject& object = panel(canvas, name, {0, 0, 720, 1280}, kSecondary);
    object.setActive(false);
    text(object, "Title", {0, 80, 720, 90}, heading, 60, true);
    GameObject& close = button(object, "CloseHistory", {210, 1150, 300, 90}, english("Close"), kChip);
    engine::Handle<GameObject> panelHandle(&object);
    onPress(close, [panelHandle] {
        if (panelHandle) panelHandle->setActive(false);
    });
    return object;
}

// Beside each day's board: its leaderboard, on the leaderboard panel.
void dailyScores(GameObject& daily, GameObject& choice, const GameMode& mode, GameObject& leaderboardPanel) {
    const engine::Rect at = choice.rect;
    // With the choice at x 60 and 420 wide, this starts at 500 and ends at 670, inside the 720
    // screen. The offset of 30 centres its height of 90 on the choice's 150.
    GameObject& scores = button(daily, "DailyScores" + std::string(mode.name), {at.x + at.w + 20, at.y + 30, 170, 90},
                                english("Scores"), kChip);
    engine::Handle<GameObject> dailyHandle(&daily);
    engine::Handle<GameObject> boardPanel(&leaderboardPanel);
    // Keeps the address of the caller's mode, which must therefore live as long as the button.
    onPress(scores, [dailyHandle, boardPanel, mode = &mode] {
        if (!dailyHandle || !boardPanel) return;
        // Looked up by name at press time, so the handler need not exist when the panel is built.
        // All the checks come before any panel is switched, so a failed lookup leaves the daily
        // panel showing.
        engine::GameObject* object = dailyHandle->engine().find("LeaderBoardHandller");
        auto* handler = object ? object->getComponent<LeaderBoardHandller>() : nullptr;
        if (!handler) return;
        dailyHandle->setActive(false);
        boardPanel->setActive(true);
        // The date is read at the press, so a menu left open into another day asks for that day's
        // scores.
        handler->showDailyLeaderboard(DailyDate::today(), *mode);
    });
}

void dailyPanel(GameObject& canvas, GameObject& trigger, GameObject& leaderboardPanel) {
    GameObject& daily = historyPanel(canvas, "DailyPanel", english("Today's boards"));
    text(daily, "Note", {60, 190, 600, 60}, english("The same boards for everyone today"), 28);
    float y = 300;
    for (const GameMode* mode : kGameModes) {
        GameObject& choice = button(daily, "Daily" + std::string(mode->name), {60, y, 420, 150},
                                    std::string(mode->title), colorOf(*mode));
        dailyScores(daily, choice, *mode, leaderboardPanel);
        engine::Handle<GameObject> from(&choice);
        // The mode pointer is copied from the loop, and the handle serves only to reach the
        // engine. The board is chosen before the scene is requested, so the choice is already made
        // when GameScene is built.
        onPress(choice, [from, mode] {
            if (!from) return;
            chooseDailyBoard(*mode);
            from->engine().loadScene("GameScene");
        });
        y += 200;
    }
    opens(trigger, daily);
}

// The newest replays, a row each, with "Watch" and "Share".
void replaysPanel(GameObject& canvas, GameObject& trigger) {
    GameObject& replays = historyPanel(canvas, "ReplaysPanel", english("Replays"));
    auto& list = replays.addComponent<ReplayList>();
    engine::Handle<ReplayList> handle(&list);
    constexpr std::size_t kRows = 5;
    // Rows are 166 high at steps of 182, which leaves 16 between them; the fifth runs from y 924
    // to 1090, clear of the close button at 1150.
    for (std::size_t i = 0; i < kRows; ++i) {
        GameObject& row = panel(replays, "Replay" + std::to_string(i + 1),
                                {40, 196 + static_cast<float>(i) * 182, 640, 166}, kCard, 24);
        ReplayList::Row shown;
        shown.row = &row;
        shown.board = &text(row, "Board", {24, 10, 592, 46}, "", 28, true);
        shown.result = &text(row, "Result", {24, 54, 592, 40}, "", 24);
        shown.board->align = shown.result->align = engine::TextAlign::Left;
        // The captured index is the row's position in list.rows, so rows must be pushed in the
        // order they are made.
        onPress(button(row, "ReplayWatch", {24, 100, 286, 56}, english("Watch")), [handle, i] {
            if (handle) handle->watch(i);
        });
        onPress(button(row, "ReplayShare", {330, 100, 286, 56}, english("Share"), kSecondary), [handle, i] {
            if (handle) handle->share(i);
        });
        list.rows.push_back(shown);
    }
    // The note shares the rows' space and sits in its own object, so the list can show or hide it
    // as a whole.
    GameObject& empty = replays.addChild("NoReplays");
    empty.rect = {60, 300, 600, 160};
    text(empty, "Note", {0, 0, 600, 160}, english("No replays yet. Every board you finish is kept here."), 30);
    list.emptyNote = &empty;
    opens(trigger, replays);
}

void statsPanel(GameObject& canvas, GameObject& trigger) {
    GameObject& stats = historyPanel(canvas, "StatsPanel", english("Statistics"));
    auto& shown = stats.addComponent<StatsPanel>();
    float y = 200;
    for (const GameMode* mode : kGameModes) {
        // Cards step by 310 from y 200, so the third ends at 1110, just above the bottom buttons;
        // a fourth would run into them.
        GameObject& card = panel(stats, std::string(mode->name), {40, y, 640, 290}, kCard, 24);
        text(card, "Mode", {20, 10, 600, 50}, std::string(mode->title), 34, true);
        StatsPanel::ModeRows rows;
        rows.summary = &text(card, "Summary", {20, 60, 600, 44}, "", 26);
        rows.daily = &text(card, "Daily", {20, 104, 600, 40}, "", 24);
        GameObject& chart = card.addChild("WinsPerLevel");
        chart.rect = {20, 150, 600, 120};
        for (int level = 0; level < StatsPanel::kLevels; ++level) {
            // Each level has a slot 60 wide with its 44 wide bar centred in it: index 2 is named
            // "Level3" and spans 128 to 172 in the slot from 120 to 180.
            GameObject& bar =
                panel(chart, "Level" + std::to_string(level + 1), {level * 60.0f + 8, 0, 44, 90}, colorOf(*mode), 6);
            rows.bars[static_cast<std::size_t>(level)] = &bar;
            text(chart, "Label" + std::to_string(level + 1), {level * 60.0f, 92, 60, 28}, std::to_string(level + 1),
                 22);
        }
        shown.modes.push_back(rows);
        y += 310;
    }
    // Must equal the height given to the bars above; their labels start at 92, right below.
    shown.barHeight = 90;
    opens(trigger, stats);
    // Found by the name historyPanel gives it. Moved left to end at 340, it leaves room for the
    // replays button at 380.
    stats.findChild("CloseHistory")->rect = {40, 1150, 300, 90};
    GameObject& toReplays = button(stats, "Replays", {380, 1150, 300, 90}, english("Replays"), kChip);
    // Built after the statistics panel so that it is drawn over it. Statistics stays active
    // beneath, and closing the replays returns there.
    replaysPanel(canvas, toReplays);
}

}  // namespace

// Call this after the leaderboard panel has been added to the canvas: later panels are drawn over
// earlier ones, which is why a press on "Scores" hides the daily panel before showing that one.
void addHistoryPanels(GameObject& canvas, GameObject& menu, GameObject& leaderboardPanel) {
    // Wider than the menu's column: "Estadísticas" is one long word, which may shrink but not break.
    GameObject& daily = button(menu, "Daily", {60, 1145, 290, 90}, english("Daily"), kCard);
    GameObject& stats = button(menu, "Stats", {370, 1145, 290, 90}, english("Stats"), kCard);
    dailyPanel(canvas, daily, leaderboardPanel);
    statsPanel(canvas, stats);
}

}  // namespace scenes
