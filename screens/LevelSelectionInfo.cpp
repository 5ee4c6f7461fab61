#include "screens/LevelSelectionInfo.h"

#include "data/DataController.h"
#include "data/UserData.h"
#include "engine/Engine.h"
#include "engine/ui/Button.h"
#include "screens/LevelInfo.h"
#include "state/GameMode.h"
#include "state/Globals.h"

void LevelSelectionInfo::awake() {
    dataController = engine().findComponent<DataController>();
    // Asked before the routine starts, so the answer has that second to arrive; setValues does not
    // look again.
    if (dataController) dataController->GetPlayerInfo();
    startRoutine("setValues", setValues());
}

engine::Routine LevelSelectionInfo::setValues() {
    co_await engine::WaitForSeconds{1};
    // The load started at creation may still be on its way over a slow network: frames do
    // not wait for its answer, so the panel does.
    const auto answered = [this] { return !dataController || !dataController->loadingPlayerInfo(); };
    if (!answered()) {
        engine::WaitUntil arrival(answered);
        co_await arrival;
    }
    // Read once, now: the answer of the load started at creation, or of an earlier one.
    if (const GameMode* mode = currentGameMode()) {
        // No record at the mode's place (nobody signed in, or the load failed): the local
        // records already applied stay, and nothing more is added in this visit.
        const auto records = dataController ? dataController->userData : std::vector<std::shared_ptr<UserData>>{};
        if (mode->treePosition >= records.size() || !records[mode->treePosition]) co_return;
        const UserData& record = *records[mode->treePosition];
        if (footer) footer->picture = footerOf(*mode);
        if (level) level->text = std::to_string(record.Level);
        _level = record.Level;
        if (Score) Score->text = std::to_string(record.Score);
        _score = record.Score;
        SetStarUI(record.StarStatus.value_or(""));
    }
    SetLevels();
}

void LevelSelectionInfo::SetFooter() {
    const GameMode* mode = currentGameMode();
    if (!mode) return;
    if (footer) footer->picture = footerOf(*mode);
    SetStarValues();
}

const std::shared_ptr<engine::Picture>& LevelSelectionInfo::footerOf(const GameMode& mode) const {
    // Compared by address: a copy of a mode would fall through to noTimeLimit.
    if (&mode == &GameMode::TimeChallenge) return timeChallenge;
    if (&mode == &GameMode::LimitedTries) return limitedtries;
    return noTimeLimit;
}

void LevelSelectionInfo::SetStarValues() {
    if (const GameMode* mode = currentGameMode()) {
        mode->visitRecords([this](const auto& records) { applyLocalRecords(records); });
    }
}

template <class List>
void LevelSelectionInfo::applyLocalRecords(const List& records) {
    int highestWon = 0, itsScore = 0;
    for (const auto& record : records) {
        if (!record || record->Star <= 0) continue;
        if (record->Level > highestWon) {
            highestWon = record->Level;
            itsScore = record->Score;
        }
        // Level numbers beyond the panel's buttons are passed over.
        const int index = record->Key - 1;
        if (index < 0 || index >= static_cast<int>(Levels.size())) continue;
        if (engine::GameObject* button = Levels[static_cast<std::size_t>(index)].get()) {
            if (auto* info = button->getComponent<LevelInfo>()) info->setActiveStars(record->Star);
        }
        unlock(static_cast<std::size_t>(record->Key));
    }
    // A signed-in player's level and score come from their remote record; with nobody signed
    // in there is none, and the device's own records say how far the player has come.
    if (!Globals::id.empty()) return;
    _level = highestWon;
    _score = itsScore;
    if (level) level->text = std::to_string(highestWon);
    if (Score) Score->text = std::to_string(itsScore);
}

void LevelSelectionInfo::SetLevels() {
    // With `_level` 3 this unlocks entries 1 to 3; entry 0 is left as the scene has it.
    for (int i = 1; i <= _level && i < static_cast<int>(Levels.size()); ++i) unlock(static_cast<std::size_t>(i));
}

void LevelSelectionInfo::SetStarUI(const std::string& starString) {
    std::map<int, int> starsByIndex;
    // The position in the string is the button's index, and a '|' uses up its place: "3|2" gives
    // three stars to entry 0 and two to entry 2.
    for (std::size_t k = 0; k < starString.size(); ++k) {
        const char c = starString[k];
        if (c == '|') continue;
        // Only digits count: anything else in the string lights nothing.
        if (c >= '0' && c <= '9') starsByIndex[static_cast<int>(k)] = c - '0';
    }
    setStar(starsByIndex);
}

void LevelSelectionInfo::setStar(const std::map<int, int>& starsByLevelIndex) {
    for (const auto& [index, stars] : starsByLevelIndex) {
        if (index >= static_cast<int>(Levels.size())) continue;
        if (engine::GameObject* button = Levels[static_cast<std::size_t>(index)].get()) {
            if (auto* info = button->getComponent<LevelInfo>()) info->setActiveStars(stars);
        }
    }
}

void LevelSelectionInfo::unlock(std::size_t index) {
    if (index >= Levels.size()) return;
    engine::GameObject* button = Levels[index].get();
    if (!button) return;
    if (auto* press = button->getComponent<engine::Button>()) press->pressable = true;
    if (engine::GameObject* text = button->findChild("Text")) text->setActive(true);
}
