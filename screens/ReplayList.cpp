/*
 * Fills the replay panel's rows from the record store and passes a row's button press on to the
 * replays functions. Enabling the panel, or changing the language while it is in the scene,
 * rebuilds each row through show(). That rebuild also refills ids_, which watch() and share() use
 * to turn a row number into a replay id.
 */
#include "screens/ReplayList.h"

#include <string>

#include "data/BoardHistory.h"
#include "engine/Engine.h"
#include "engine/FillIn.h"
#include "screens/Replays.h"
#include "state/GameMode.h"

namespace {

std::string boardLine(engine::Engine& engine, const ReplaySummary& replay) {
    const GameMode* mode = gameModeNamed(replay.mode);
    // A mode name the game does not know is shown as stored, untranslated.
    const std::string title = mode ? engine.translate(mode->title) : replay.mode;
    if (!replay.dailyDate.empty()) return engine::fillIn(engine.translate("{} · {}"), {title, replay.dailyDate});
    return engine::fillIn(engine.translate("{} · level {}"), {title, std::to_string(replay.level)});
}

std::string resultLine(engine::Engine& engine, const ReplaySummary& replay) {
    const auto presses = static_cast<unsigned long>(replay.presses);
    const std::string line =
        replay.won ? engine.translatePlural("Won · score {} · {} press", "Won · score {} · {} presses", presses)
                   : engine.translatePlural("Lost · score {} · {} press", "Lost · score {} · {} presses", presses);
    return engine::fillIn(line, {std::to_string(replay.score), std::to_string(replay.presses)});
}

}  // namespace

void ReplayList::onEnable() { show(); }

void ReplayList::onLanguageChange(const engine::Catalog*) {
    // A hidden panel can wait, since onEnable writes the rows afresh.
    if (gameObject().activeInScene()) show();
}

void ReplayList::show() {
    ids_.clear();
    std::vector<ReplaySummary> kept;
    if (BoardHistory* history = replays::history(engine())) {
        if (auto read = history->replays()) kept = std::move(*read);
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        Row& row = rows[i];
        const bool shown = i < kept.size();
        if (row.row) row.row->setActive(shown);
        // No break here, as the rows further down must still be hidden. With three rows and two
        // replays, row 2 is switched off and ids_ holds two ids, so watch(2) does nothing.
        if (!shown) continue;
        ids_.push_back(kept[i].id);
        if (row.board) row.board->text = boardLine(engine(), kept[i]);
        if (row.result) row.result->text = resultLine(engine(), kept[i]);
    }
    if (emptyNote) emptyNote->setActive(kept.empty());
}

void ReplayList::watch(std::size_t row) {
    if (row < ids_.size()) replays::watch(engine(), ids_[row]);
}

void ReplayList::share(std::size_t row) {
    if (row < ids_.size()) replays::share(engine(), ids_[row]);
}
