/*
 * Maps panel names to the handle fields of a UIHandller, and looks a panel's object up by name
 * through that same table.
 */
#include "support/game/PanelTable.h"

namespace testsupport {

std::vector<Panel> panelTable(UIHandller& ui) {
    // Entries point at the fields, not at the objects, so a field reassigned later is seen through
    // an existing table; `ui` must outlive it.
    return {
        {"Header", &ui.Header},
        {"TriviaScreen", &ui.TriviaScreen},
        {"loadingPanel", &ui.loadingPanel},
        {"UIPanel", &ui.UIPanel},
        {"MenuPanel", &ui.MenuPanel},
        {"SignInPanel", &ui.SignInPanel},
        {"modeSlctnPanel", &ui.modeSlctnPanel},
        {"Mode1LevelSelection", &ui.Mode1LevelSelection},
        {"Mode2LevelSelection", &ui.Mode2LevelSelection},
        {"Mode3LevelSelection", &ui.Mode3LevelSelection},
        {"LevelSlctnPanel", &ui.LevelSlctnPanel},
        {"WinPopUp", &ui.WinPopUp},
        {"LoosePopUp", &ui.LoosePopUp},
        {"SettingPanel", &ui.SettingPanel},
        {"ShopPanel", &ui.ShopPanel},
        {"LeaderBoardPanel", &ui.LeaderBoardPanel},
        {"PausePopUp", &ui.PausePopUp},
    };
}

engine::GameObject* panelNamed(UIHandller& ui, std::string_view name) {
    for (const Panel& panel : panelTable(ui)) {
        // Comparing with a string_view compares the characters, so case matters: "menuPanel" finds
        // nothing.
        if (panel.name == name) return panel.field->get();
    }
    return nullptr;
}

}  // namespace testsupport
