// Commands that read the screens and the local records: which panels are shown, the lit
// stars of a level button, and the record store's three tables.

#include "app/console/Console.h"
#include "data/DatabaseManager.h"
#include "data/RecordsJson.h"
#include "engine/Engine.h"
#include "screens/LevelInfo.h"
#include "screens/UIHandller.h"

namespace app {

namespace {

Json panels(ConsoleContext& ctx, const Arguments& args) {
    needArguments(args, 0);
    engine::GameObject* holder = ctx.engine.find("UIHandler");
    auto* ui = holder ? holder->getComponent<UIHandller>() : nullptr;
    if (!ui) throw CommandError("this scene has no screen controller");
    const std::pair<const char*, const engine::Handle<engine::GameObject>*> fields[] = {
        {"Header", &ui->Header},
        {"TriviaScreen", &ui->TriviaScreen},
        {"loadingPanel", &ui->loadingPanel},
        {"UIPanel", &ui->UIPanel},
        {"MenuPanel", &ui->MenuPanel},
        {"SignInPanel", &ui->SignInPanel},
        {"modeSlctnPanel", &ui->modeSlctnPanel},
        {"Mode1LevelSelection", &ui->Mode1LevelSelection},
        {"Mode2LevelSelection", &ui->Mode2LevelSelection},
        {"Mode3LevelSelection", &ui->Mode3LevelSelection},
        {"TwoPlayersLevelSelection", &ui->TwoPlayersLevelSelection},
        {"LevelSlctnPanel", &ui->LevelSlctnPanel},
        {"WinPopUp", &ui->WinPopUp},
        {"LoosePopUp", &ui->LoosePopUp},
        {"TwoPlayerResult", &ui->TwoPlayerResult},
        {"SettingPanel", &ui->SettingPanel},
        {"ShopPanel", &ui->ShopPanel},
        {"LeaderBoardPanel", &ui->LeaderBoardPanel},
        {"PausePopUp", &ui->PausePopUp},
    };
    Json answer = Json::object();
    // A panel the scene does not have is left out.
    for (const auto& [name, field] : fields) {
        if (*field) answer[name] = (*field)->activeSelf();
    }
    return answer;
}

Json records(ConsoleContext&, const Arguments& args) {
    needArguments(args, 0);
    DatabaseManager* manager = DatabaseManager::instance();
    DataService* store = manager ? manager->dataService() : nullptr;
    if (!store) throw CommandError("no record store is open (the menu scene opens it)");
    return recordsAsJson(*store);
}

}  // namespace

void addMenuCommands(Console& console) {
    console.add({"panels", "panels", "every panel of the scene's screen controller with its active flag", panels});
    console.add({"records", "records", "the three tables of the record store, read from the SQLite file", records});
    // A level button also tells how many of its stars are lit.
    console.addObjectReporter([](const engine::GameObject& object, Json& answer) {
        if (auto* info = object.getComponent<LevelInfo>()) answer["stars"] = info->litStars();
    });
}

}  // namespace app
