#pragma once
// The newest kept replays on the statistics' replay panel, one row each: the board (mode and
// level, or the day), how it ended, and the row's "Watch" and "Share" buttons. Read from the
// record store each time the panel is shown, so a board just finished is at the top.

#include <cstddef>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/ui/Text.h"

class ReplayList : public engine::Component {
public:
    struct Row {
        engine::Handle<engine::GameObject> row;
        engine::Handle<engine::Text> board;   ///< "Relax · level 3", "Few moves · 2026-12-25"
        engine::Handle<engine::Text> result;  ///< "Won · score 24 · 18 presses"
    };
    /// Newest first (set by the scene); a row beyond the kept replays is hidden.
    std::vector<Row> rows;
    /// Shown instead of the rows while no replay is kept.
    engine::Handle<engine::GameObject> emptyNote;

    /// The replay on row `row`: watched on the board, or shared as a file. Nothing on a hidden row.
    void watch(std::size_t row);
    void share(std::size_t row);

protected:
    void onEnable() override;
    void onLanguageChange(const engine::Catalog* previous) override;

private:
    void show();

    std::vector<int> ids_;
};
