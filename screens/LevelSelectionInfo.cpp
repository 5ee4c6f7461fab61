#include "screens/LevelSelectionInfo.h"

#include "data/DataController.h"
#include "data/UserData.h"
#include "engine/Engine.h"
#include "engine/ui/Button.h"
#include "screens/LevelInfo.h"
#include "state/Globals.h"

void LevelSelectionInfo::awake() {
    dataController = engine().findComponent<DataController>();
    if (dataController) dataController->GetPlayerInfo();
    startRoutine("setValues", setValues());
}

engine::Routine LevelSelectionInfo::setValues() {
    co_await engine::WaitForSeconds{1};
    // Read once, now: the answer of the load started at creation, or of an earlier one.
    int position = -1;
    std::shared_ptr<engine::Picture> picture;
    if (Globals::gameMode == "LimitedTries") {
        position = 0;
        picture = limitedtries;
    } else if (Globals::gameMode == "NoTimeLimit") {
        position = 1;
        picture = noTimeLimit;
    } else if (Globals::gameMode == "TimeChallenge") {
        position = 2;
        picture = timeChallenge;
    }
    if (position >= 0) {
        // No record at the mode's place (nobody signed in, or the load failed): the local
        // records already applied stay, and nothing more is added in this visit.
        const auto records = dataController ? dataController->userData : std::vector<std::shared_ptr<UserData>>{};
        if (position >= static_cast<int>(records.size()) || !records[static_cast<std::size_t>(position)]) co_return;
        const UserData& record = *records[static_cast<std::size_t>(position)];
        if (footer) footer->picture = picture;
        if (level) level->text = std::to_string(record.Level);
        _level = record.Level;
        if (Score) Score->text = std::to_string(record.Score);
        _score = record.Score;
        SetStarUI(record.StarStatus.value_or(""));
    }
    SetLevels();
}

void LevelSelectionInfo::SetFooter() {
    std::shared_ptr<engine::Picture> picture;
    if (Globals::gameMode == "TimeChallenge") {
        picture = timeChallenge;
    } else if (Globals::gameMode == "LimitedTries") {
        picture = limitedtries;
    } else if (Globals::gameMode == "NoTimeLimit") {
        picture = noTimeLimit;
    } else {
        return;
    }
    if (footer) footer->picture = picture;
    SetStarValues();
}

void LevelSelectionInfo::SetStarValues() {
    if (Globals::gameMode == "NoTimeLimit") {
        applyLocalRecords(Globals::NolimitList);
    } else if (Globals::gameMode == "TimeChallenge") {
        applyLocalRecords(Globals::TimeLimitList);
    } else if (Globals::gameMode == "LimitedTries") {
        applyLocalRecords(Globals::limitedMoves);
    }
}

template <class List>
void LevelSelectionInfo::applyLocalRecords(const List& records) {
    for (const auto& record : records) {
        if (!record || record->Star <= 0) continue;
        // Level numbers beyond the panel's buttons are passed over.
        const int index = record->Key - 1;
        if (index < 0 || index >= static_cast<int>(Levels.size())) continue;
        if (engine::GameObject* button = Levels[static_cast<std::size_t>(index)].get()) {
            if (auto* info = button->getComponent<LevelInfo>()) info->setActiveStars(record->Star);
        }
        unlock(static_cast<std::size_t>(record->Key));
    }
}

void LevelSelectionInfo::SetLevels() {
    for (int i = 1; i <= _level && i < static_cast<int>(Levels.size()); ++i) unlock(static_cast<std::size_t>(i));
}

void LevelSelectionInfo::SetStarUI(const std::string& starString) {
    std::map<int, int> starsByIndex;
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
