#pragma once
// A mode's level panel: the footer picture, the player's level and score in the mode (from
// the device's records while nobody is signed in), the stars on each level button, and
// which buttons can be pressed. Two sources light stars
// and unlock buttons, and both only ever add: the local records, applied whenever the mode
// is chosen, and the player's remote record, applied a second after the panel is first
// shown in the menu scene, or once the load asked for then is answered, if that is later.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace engine {
class Picture;
}

class DataController;
struct GameMode;

class LevelSelectionInfo : public engine::Component {
public:
    std::shared_ptr<engine::Picture> noTimeLimit;
    std::shared_ptr<engine::Picture> timeChallenge;
    std::shared_ptr<engine::Picture> limitedtries;
    engine::Handle<engine::Image> footer;
    engine::Handle<DataController> dataController;
    engine::Handle<engine::Text> level;
    engine::Handle<engine::Text> Score;
    int _level = 0;
    int _score = 0;
    /// The panel's ten level buttons in level order: entry 0 is level 1.
    std::vector<engine::Handle<engine::GameObject>> Levels;

    /// Show the mode's footer and apply the mode's local records.
    void SetFooter();
    /// A second after the panel is first shown, and once the records' load is answered: apply
    /// the player's remote record of the mode.
    engine::Routine setValues();
    /// Unlock the buttons of levels 2 to `_level` + 1.
    void SetLevels();
    /// Light the stars a star-status string marks (one character per level, "|" = none).
    void SetStarUI(const std::string& starString);

protected:
    void awake() override;

private:
    void SetStarValues();
    /// The footer picture of the mode.
    const std::shared_ptr<engine::Picture>& footerOf(const GameMode& mode) const;
    void setStar(const std::map<int, int>& starsByLevelIndex);
    void unlock(std::size_t index);
    template <class List>
    void applyLocalRecords(const List& records);
};
