#pragma once
// The statistics panel: for each mode its boards played, won and the win rate, its best
// score and best run of wins, its daily boards, and a small chart of wins per level. It
// reads the record store each time it is shown, so a board just finished is in it.

#include <array>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/ui/Text.h"

namespace scenes {

class StatsPanel : public engine::Component {
public:
    static constexpr int kLevels = 10;
    struct ModeRows {
        engine::Handle<engine::Text> summary;                          ///< played, won, win rate, best score, best run
        engine::Handle<engine::Text> daily;                            ///< the daily boards' played and won
        std::array<engine::Handle<engine::GameObject>, kLevels> bars;  ///< wins per level, tallest the most
    };
    /// One per mode, in the order of kGameModes (set by the scene).
    std::vector<ModeRows> modes;
    /// Tallest bar, in screen units.
    float barHeight = 60;

protected:
    void onEnable() override;
    void onLanguageChange(const engine::Catalog* previous) override;

private:
    void show();
};

}  // namespace scenes
