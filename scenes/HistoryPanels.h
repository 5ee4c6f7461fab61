#pragma once
// The menu's "Daily" and "Stats" buttons and the two panels they open: the three modes'
// boards of the day, and the statistics with a chart per mode.

namespace engine {
class GameObject;
}

namespace scenes {

/// Add the two buttons to `menu` and the two panels, hidden, to `canvas`; each day's board
/// has its scores on `leaderboardPanel`.
void addHistoryPanels(engine::GameObject& canvas, engine::GameObject& menu, engine::GameObject& leaderboardPanel);

}  // namespace scenes
