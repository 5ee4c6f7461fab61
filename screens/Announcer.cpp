/*
 * Puts the game's state into words and hands them to the platform's voice. Both listeners that
 * attach registers end in say, which either drops the text or logs it in spoken_ and then speaks
 * it. The words come from labelOf for a focused button and from standing for the board in play,
 * already translated when they reach say. The log is static, so all engines in the process share
 * it until takeSpoken empties it.
 */
#include "screens/Announcer.h"

#include <cmath>

#include "board/GridHandller.h"
#include "board/Tile.h"
#include "board/Timer.h"
#include "content/SetPictures.h"
#include "engine/Catalog.h"
#include "engine/Engine.h"
#include "engine/English.h"
#include "engine/FillIn.h"
#include "engine/Picture.h"
#include "engine/ui/Text.h"
#include "platform/Services.h"
#include "platform/speech/Speech.h"
#include "state/GameMode.h"
#include "state/Globals.h"
#include "state/LevelTable.h"
#include "state/SpeakSetting.h"

namespace {

// The first non-empty text in the object's subtree, in scene order.
std::string firstText(const engine::GameObject& object) {
    if (auto* text = object.getComponent<engine::Text>(); text && !text->text.empty()) return text->text;
    for (std::size_t i = 0; i < object.childCount(); ++i) {
        if (std::string found = firstText(*object.child(i)); !found.empty()) return found;
    }
    return {};
}

// Whole seconds, rounded up.
unsigned long wholeSeconds(float value) { return static_cast<unsigned long>(std::ceil(value < 0 ? 0 : value)); }

}  // namespace

std::deque<std::string> Announcer::spoken_;

void Announcer::say(engine::Engine& engine, const std::string& text) {
    if (text.empty() || !Globals::sound || !SpeakSetting::isOn(engine)) return;
    // Logged before the voice is looked up, so takeSpoken reports the words even where the
    // platform has no voice. Past kKept entries the oldest go first.
    spoken_.push_back(text);
    while (spoken_.size() > kKept) spoken_.pop_front();
    if (platform::Speech* voice = platform::services().speech) {
        // The voice of the language the words are in: a language shown in English is spoken so.
        const engine::Catalog* catalog = engine.catalog();
        voice->setLanguage(catalog && !catalog->entries().empty() ? catalog->language() : "en");
        voice->say(text);
    }
}

void Announcer::attach(engine::Engine& engine) {
    // The listeners hold the engine by reference and are added anew on each call, so a second call
    // for the same engine would say everything twice.
    engine.addFocusListener([&engine](engine::GameObject& button) { say(engine, labelOf(button)); });
    engine.addStatusListener([&engine] { say(engine, standing(engine)); });
}

std::vector<std::string> Announcer::takeSpoken() {
    std::vector<std::string> taken(spoken_.begin(), spoken_.end());
    spoken_.clear();
    return taken;
}

std::string Announcer::labelOf(const engine::GameObject& button) {
    if (auto* tile = button.getComponent<Tile>()) {
        const engine::GameObject* board = button.parent();
        std::size_t place = 0;
        for (std::size_t i = 0; board && i < board->childCount(); ++i) {
            // The number is the tile's place among its parent's children, counted from 1: the
            // child at index 3 is "Tile 4".
            if (board->child(i) == &button) place = i;
        }
        std::string words = engine::fillIn(button.engine().translate("Tile {}"), {std::to_string(place + 1)});
        const engine::GameObject* face = button.child(0);
        // The first child is the tile's face, active while face up. Without this test the words
        // would give away a picture that is still hidden.
        if (face && face->activeSelf() && tile->_rawImage && tile->_rawImage->picture)
            words += ", " + spokenNameIn(button.engine(), *tile->_rawImage->picture);
        return words;
    }
    const std::string& name = button.name();
    if (const int level = levelOfButton(name); level > 0)
        return engine::fillIn(button.engine().translate("Level {}"), {std::to_string(level)});
    // Buttons drawn with a sign rather than a word.
    static const std::pair<const char*, const char*> kSigns[] = {{"Pause", engine::english("Pause")},
                                                                 {"NavLeft", engine::english("Previous mode")},
                                                                 {"NavRight", engine::english("Next mode")}};
    for (const auto& [signed_, words] : kSigns) {
        // The table keeps the English words and translation happens on each call, so a change of
        // language takes effect at once.
        if (name == signed_) return button.engine().translate(words);
    }
    std::string caption = firstText(button);
    if (caption.empty()) caption = name;
    // A switch's face ("SoundOn") says what it switches, from the label beside it.
    for (const std::string face : {"On", "Off"}) {
        // For "SoundOn" the stem is "Sound", so the sibling looked for is "SoundLabel"; its text
        // goes before the caption, as in "Sound: On". Without such a label the caption stands
        // alone.
        if (!name.ends_with(face) || !button.parent()) continue;
        const engine::GameObject* label =
            button.parent()->findChild(name.substr(0, name.size() - face.size()) + "Label");
        if (auto* text = label ? label->getComponent<engine::Text>() : nullptr) return text->text + ": " + caption;
    }
    return caption;
}

std::string Announcer::standing(engine::Engine& engine) {
    GridHandller* board = engine.findComponent<GridHandller>();
    // say drops an empty text, so the status key stays silent without a board.
    if (!board) return {};
    if (board->twoPlayers()) {
        const TwoPlayerTurns& turns = board->turns();
        return turns.turnLine(engine) + ". " +
               engine::fillIn(engine.translate("Player 1 has {}, player 2 has {}."),
                              {std::to_string(turns.score(1)), std::to_string(turns.score(2))});
    }
    std::string words = engine::fillIn(engine.translate("Score {}."), {std::to_string(board->tries)});
    // The clock sits on the same object as the timer's text. When either is missing, the time is
    // left out and the score is still told.
    const Timer* clock = board->timerText ? board->timerText->gameObject().getComponent<Timer>() : nullptr;
    const GameMode* mode = currentGameMode();
    if (mode == &GameMode::LimitedTries) {
        // A negative count cast to unsigned would become a huge number, so the plural form is
        // chosen from zero instead.
        const auto moves = static_cast<unsigned long>(board->noOfMoves < 0 ? 0 : board->noOfMoves);
        words += " " + engine::fillIn(engine.translatePlural("{} move left.", "{} moves left.", moves),
                                      {std::to_string(board->noOfMoves)});
    } else if (mode == &GameMode::TimeChallenge && clock) {
        // Rounded up, so 0.4 seconds still reads "1 second left." and zero is told only once the
        // timer has run out.
        const unsigned long left = wholeSeconds(clock->timer);
        words += " " + engine::fillIn(engine.translatePlural("{} second left.", "{} seconds left.", left),
                                      {std::to_string(left)});
    } else if (clock) {
        const unsigned long played = wholeSeconds(clock->timer);
        words += " " + engine::fillIn(engine.translatePlural("{} second played.", "{} seconds played.", played),
                                      {std::to_string(played)});
    }
    return words;
}
