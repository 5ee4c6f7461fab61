/*
 * Turns the stored board records into two lines of text and a bar chart for each mode. Enabling
 * the panel, or changing language while it is active in the scene, runs the same full rebuild: the
 * rows are read once, then totalled separately for each mode and written through the handles in
 * `modes`.
 */
#include "scenes/StatsPanel.h"

#include <algorithm>
#include <cmath>

#include <string>

#include "data/DatabaseManager.h"
#include "engine/Engine.h"
#include "engine/FillIn.h"
#include "state/GameMode.h"

namespace scenes {

void StatsPanel::onEnable() { show(); }

// The counts are written into the texts, so a new language writes them anew; a hidden panel
// writes them when it is shown.
void StatsPanel::onLanguageChange(const engine::Catalog*) {
    if (gameObject().activeInScene()) show();
}

void StatsPanel::show() {
    DatabaseManager* manager = DatabaseManager::instance();
    DataService* store = manager ? manager->dataService() : nullptr;
    std::vector<BoardStats> rows;
    if (store) {
        if (auto read = store->history().stats()) rows = std::move(*read);
    }
    // Modes pair up with kGameModes by index, stopping at the shorter list. With no store or a
    // failed read the rows are empty, so zeros and "-" are shown.
    for (std::size_t m = 0; m < modes.size() && m < kGameModes.size(); ++m) {
        ModeRows& shown = modes[m];
        const GameMode& mode = *kGameModes[m];
        int played = 0, won = 0, bestRun = 0, dailyPlayed = 0, dailyWon = 0;
        std::optional<int> best;
        std::array<int, kLevels> winsOf{};
        for (const BoardStats& row : rows) {
            if (row.mode != mode.name) continue;
            // Daily rows stay out of the totals, the best score, the run and the chart.
            if (row.daily()) {
                dailyPlayed = row.played;
                dailyWon = row.won;
                continue;
            }
            played += row.played;
            won += row.won;
            bestRun = std::max(bestRun, row.bestStreak);
            if (row.bestScore && (!best || *row.bestScore > *best)) best = row.bestScore;
            if (row.level >= 1 && row.level <= kLevels) winsOf[static_cast<std::size_t>(row.level - 1)] = row.won;
        }
        // 2 won of 3 played gives 66.7, shown as 67; the test avoids dividing by zero.
        const int rate = played > 0 ? static_cast<int>(std::lround(100.0 * won / played)) : 0;
        if (shown.summary) {
            shown.summary->text = engine::fillIn(engine().translate("Played {}  Won {}  ({}%)  Best {}  Run {}"),
                                                 {std::to_string(played), std::to_string(won), std::to_string(rate),
                                                  best ? std::to_string(*best) : "-", std::to_string(bestRun)});
        }
        if (shown.daily) {
            shown.daily->text = engine::fillIn(engine().translate("Daily: played {}, won {}"),
                                               {std::to_string(dailyPlayed), std::to_string(dailyWon)});
        }
        // At least 1, so a mode without wins does not divide by zero below.
        const int most = std::max(1, *std::max_element(winsOf.begin(), winsOf.end()));
        for (std::size_t level = 0; level < shown.bars.size(); ++level) {
            engine::GameObject* bar = shown.bars[level].get();
            if (!bar) continue;
            // A level never won keeps a sliver, so that the chart shows all ten places.
            const float height = std::max(4.0f, barHeight * static_cast<float>(winsOf[level]) / most);
            // The bottom edge stays put and the bar grows upwards: with `most` 8, 2 wins and
            // barHeight 60, the height is 15.
            const float bottom = bar->rect.y + bar->rect.h;
            bar->rect.h = height;
            bar->rect.y = bottom - height;
        }
    }
}

}  // namespace scenes
