#include "board/GridHandller.h"

#include <fmt/format.h>

// Index
//   helpers
//   dealing
//   board start and the header
//   presses
//   match effect and hint
//   level end and stars
//   two players

#include <algorithm>
#include <map>
#include <string>

#include "board/LooseScreen.h"
#include "board/Tile.h"
#include "board/Timer.h"
#include "content/FallbackFace.h"
#include "content/SetPictures.h"
#include "data/DataController.h"
#include "data/DatabaseManager.h"
#include "engine/Engine.h"
#include "engine/FillIn.h"
#include "engine/Picture.h"
#include "engine/ui/AudioSource.h"
#include "engine/ui/Image.h"
#include "engine/ui/PictureDisplay.h"
#include "platform/play/Levels.h"
#include "screens/Announcer.h"
#include "screens/SoundManager.h"
#include "screens/UIHandller.h"
#include "services/AdManager.h"
#include "state/GameMode.h"
#include "state/Globals.h"

// ---------------------------------------------------------------- helpers

namespace {

using engine::GameObject;
using engine::Handle;

// A tile is face up exactly while its first child, the picture, is shown. Presses turn
// tiles through Tile::Turn, which also flips them on screen; the hint shows faces at once.
void setFaceUp(GameObject& tile, bool up) {
    if (GameObject* picture = tile.child(0)) picture->setActive(up);
}

void setPressable(GameObject& tile, bool pressable) {
    Tile* t = tile.getComponent<Tile>();
    engine::Button* button = t && t->_btn ? t->_btn.get() : tile.getComponent<engine::Button>();
    if (button) button->pressable = pressable;
}

engine::Text* firstChildText(GameObject* parent) {
    GameObject* first = parent ? parent->child(0) : nullptr;
    return first ? first->getComponent<engine::Text>() : nullptr;
}

template <class Component>
Component* onObject(engine::Engine& engine, const char* name) {
    GameObject* object = engine.find(name);
    return object ? object->getComponent<Component>() : nullptr;
}

template <class Record>
std::shared_ptr<Record> recordOfLevel(const std::vector<std::shared_ptr<Record>>& list, int level) {
    for (const auto& record : list) {
        if (record && record->Level == level) return record;
    }
    return nullptr;
}

}  // namespace

// The board's rules see each tile's picture as the tiles show it once dealt, whichever way
// the deal came; a child that is no tile takes a picture of its own and never matches.
play::BoardPlay& GridHandller::rules() {
    if (!rules_) {
        std::vector<int> faces;
        GameObject& board = gameObject();
        for (std::size_t c = 0; c < board.childCount(); ++c) {
            const Tile* tile = board.child(c)->getComponent<Tile>();
            faces.push_back(tile ? tile->instanceId : -1 - static_cast<int>(c));
        }
        rules_.emplace(std::move(faces));
    }
    return *rules_;
}

Timer* GridHandller::clock() const { return timerText ? timerText->gameObject().getComponent<Timer>() : nullptr; }

void GridHandller::hideBanner() {
    if (auto* ads = onObject<AdManager>(engine(), "ADManager")) ads->HideAd();
}

void GridHandller::showMoves() {
    if (!moves) return;
    if (engine::Text* text = firstChildText(moves->findChild("Moves"))) text->text = std::to_string(noOfMoves);
}

// ---------------------------------------------------------------- dealing

void GridHandller::GetRandomImagesFromDownloadedList(const PictureList& downloaded) {
    // The day's board and a replay come with their deal; it serves this board only.
    recorder_.setPlan(std::exchange(Globals::nextBoard, std::nullopt));
    if (recorder_.plan() && dealPlanned(downloaded)) return;
    temp.insert(temp.end(), downloaded.begin(), downloaded.end());
    if (static_cast<int>(temp.size()) < maxTexture) {
        // Too few pictures for this board: numbered faces, numbered after the list's own
        // pictures, make up the difference so that every pair still has a face of its own.
        engine().log().warning("board '{}' needs {} pictures but was given {}: adding numbered faces",
                               gameObject().name(), maxTexture, temp.size());
        for (int n = static_cast<int>(temp.size()) + 1; n <= maxTexture; ++n) temp.push_back(makeFallbackFace(n));
    }
    const PictureList pool = temp;
    for (int drawn = 0; drawn < maxTexture; ++drawn) {
        const int i = engine().random().range(0, static_cast<int>(temp.size()));
        cellTexturesUsing.push_back(temp[static_cast<std::size_t>(i)]);
        temp.erase(temp.begin() + i);
    }
    PlaceAllTexturesOnGrid(cellTexturesUsing);
    recordDeal(pool);
}

// A given deal names each tile's picture by its place in the list; a place past the list's
// end is that numbered face, made once so that its two tiles match.
bool GridHandller::dealPlanned(const PictureList& downloaded) {
    const std::vector<int>& deal = recorder_.plan()->deal;
    GameObject& board = gameObject();
    std::vector<Tile*> tiles;
    for (std::size_t c = 0; c < board.childCount(); ++c) {
        if (Tile* tile = board.child(c)->getComponent<Tile>()) tiles.push_back(tile);
    }
    if (deal.size() != tiles.size() || tiles.size() != board.childCount()) {
        engine().log().error("board '{}' has {} tiles but its given deal has {}: dealt at random instead", board.name(),
                             board.childCount(), deal.size());
        return false;
    }
    std::map<int, std::shared_ptr<engine::Picture>> faces;
    for (std::size_t c = 0; c < tiles.size(); ++c) {
        const int index = deal[c];
        auto& picture = faces[index];
        if (!picture) {
            picture = index >= 0 && static_cast<std::size_t>(index) < downloaded.size() && downloaded[index]
                          ? downloaded[static_cast<std::size_t>(index)]
                          : makeFallbackFace(index + 1);
            cellTexturesUsing.push_back(picture);
        }
        tiles[c]->ImgTexture(picture);
        tiles[c]->instanceId = picture->id();
    }
    temp2 = cellTexturesUsing;
    recorder_.setDeal(deal);
    return true;
}

void GridHandller::recordDeal(const PictureList& pool) {
    std::vector<int> deal;
    GameObject& board = gameObject();
    for (std::size_t c = 0; c < board.childCount(); ++c) {
        Tile* tile = board.child(c)->getComponent<Tile>();
        const auto at = std::find_if(pool.begin(), pool.end(), [&](const auto& picture) {
            return tile && picture && picture->id() == tile->instanceId;
        });
        deal.push_back(static_cast<int>(at - pool.begin()));
    }
    recorder_.setDeal(std::move(deal));
}

void GridHandller::PlaceAllTexturesOnGrid(const PictureList& drawn) {
    // `drawn` is usually cellTexturesUsing itself: copy it before the pool grows.
    const PictureList once = drawn;
    cellTexturesUsing.insert(cellTexturesUsing.end(), once.begin(), once.end());
    temp2 = cellTexturesUsing;
    if (cellTexturesUsing.empty()) {
        engine().log().error("board '{}' has no pictures to deal", gameObject().name());
        return;
    }
    GameObject& board = gameObject();
    for (std::size_t c = 0; c < board.childCount(); ++c) {
        Tile* tile = board.child(c)->getComponent<Tile>();
        if (!tile) continue;
        const int i = engine().random().range(0, static_cast<int>(cellTexturesUsing.size()));
        const auto& picture = cellTexturesUsing[static_cast<std::size_t>(i)];
        tile->ImgTexture(picture);
        tile->instanceId = picture->id();
        cellTexturesUsing.erase(cellTexturesUsing.begin() + i);
        // More tiles than twice the pictures: further rounds put some pictures on four tiles.
        if (cellTexturesUsing.empty()) cellTexturesUsing = temp2;
    }
}

// ---------------------------------------------------------------- board start and the header

void GridHandller::start() {
    dataController = engine().findComponent<DataController>();
    db = engine().findComponent<DatabaseManager>();
    Globals::activeScene = "GameScene";
    // Boosts are read once, here: buying one during play changes the next board.
    if (Globals::istimeIncrease) timerValue += play::kTimeBoostSeconds;
    if (Globals::ismoveIncrease) noOfMoves += play::kMovesBoost;
    // A replay plays with the budgets its board had, whatever the boosts are now.
    if (const auto& plan = recorder_.plan(); plan && plan->replay) {
        if (plan->timerValue) timerValue = *plan->timerValue;
        if (plan->noOfMoves) noOfMoves = *plan->noOfMoves;
    }
    startTimerValue_ = timerValue;
    startMoves_ = noOfMoves;
    soundManager = onObject<SoundManager>(engine(), "Sounds");
    SetUI();
    if (auto* ads = onObject<AdManager>(engine(), "ADManager")) ads->RequestBanner();
    started_ = true;
}

void GridHandller::update() {
    // Paused: the clock was started by a press and then stopped, and no press has started it again.
    const Timer* timer = clock();
    const bool paused = timer && timer->wasStarted() && !timer->startTimer;
    if (!levelOver_) recorder_.advance(engine().time().deltaTime, paused);
}

void GridHandller::SetUI() {
    if (auto* music = onObject<engine::AudioSource>(engine(), "Main Camera")) {
        if (Globals::music) {
            music->play();
        } else {
            music->stop();
        }
    }
    uiHandler = onObject<UIHandller>(engine(), "UIHandler");
    if (!uiHandler) {
        engine().log().error("board '{}': no screen controller on \"UIHandler\"; the header stays as it is",
                             gameObject().name());
        return;
    }
    UIHandller& ui = *uiHandler;
    GameObject* panel = ui.UIPanel.get();
    if (engine::Text* level = firstChildText(panel ? panel->findChild("LevelNo") : nullptr)) {
        level->text = std::to_string(Globals::levelNo);
    }
    ProgressBar = panel ? panel->findChild("ProgressBar") : nullptr;

    noOfTriesText = ui.tries;
    timerText = ui.timer;
    const GameMode* mode = currentGameMode();
    if (twoPlayers()) {
        // The header speaks of the two players instead of one score and a clock.
        if (ui.Header) {
            for (const char* name : {"Timer", "TriesBox"}) {
                if (GameObject* part = ui.Header->findChild(name)) part->setActive(false);
            }
            if (GameObject* turn = ui.Header->findChild("Turn")) {
                turn->setActive(true);
                if (GameObject* line = turn->findChild("Player")) turnText_ = line->getComponent<engine::Text>();
                if (GameObject* line = turn->findChild("Scores")) turnScoresText_ = line->getComponent<engine::Text>();
            }
        }
        showTurns();
    } else if (mode == &GameMode::TimeChallenge) {
        if (ProgressBar) ProgressBar->setActive(true);
    } else if (mode != &GameMode::NoTimeLimit) {
        if (ui.Header) {
            if (GameObject* clockObject = ui.Header->findChild("Timer")) clockObject->setActive(false);
            moves = ui.Header->findChild("Moves");
        }
        if (moves) moves->setActive(true);
        showMoves();
    }

    GameObject* scoreLine = ui.WinPopUp ? ui.WinPopUp->findPath("WinPopUp/ScoreList/Score") : nullptr;
    Score = firstChildText(scoreLine);
    if (ui.Header) ui.Header->setActive(true);
}

// ---------------------------------------------------------------- presses

void GridHandller::MatchTiles(GameObject& tile) {
    if (recorder_.isReplay()) return;
    judgePress(tile);
}

void GridHandller::PlayRecordedPress(GameObject& tile) { judgePress(tile); }

void GridHandller::judgePress(GameObject& tile) {
    Tile* pressed = tile.getComponent<Tile>();
    if (!pressed) {
        engine().log().error("board '{}': '{}' is not a tile", gameObject().name(), tile.name());
        return;
    }
    // Between a loss and its card the board is still in view, but the level is over.
    if (levelOver_) return;
    const int index = static_cast<int>(tile.siblingIndex());
    const play::PressOutcome outcome = rules().press(index);
    if (outcome.kind == play::PressOutcome::Kind::Refused) {
        engine().log().error("board '{}': tile {} cannot take a press now", gameObject().name(), index);
        return;
    }
    recorder_.press(index);
    if (Explosion1) Explosion1->destroy();
    if (Explosion2) Explosion2->destroy();
    Explosion1.reset();
    Explosion2.reset();

    if (soundManager) soundManager->PlaySound(tile, "");
    // The first press starts the clock; the first press after a pause starts it again
    // from the time it showed, so a pause never refills a countdown.
    if (Timer* timer = clock(); timer && !timer->startTimer) {
        if (timer->wasStarted()) {
            timer->Resume();
        } else {
            timer->SetFlag(true, ProgressBar.get(), &gameObject(), timerValue);
        }
    }
    const bool limitedTries = currentGameMode() == &GameMode::LimitedTries;
    if (limitedTries) {
        --noOfMoves;
        showMoves();
    }

    currentlySlctdTile = &tile;
    pressed->isClicked = true;
    pressed->Turn(true);
    if (pressed->_rawImage && pressed->_rawImage->picture)
        Announcer::say(engine(), spokenNameIn(engine(), *pressed->_rawImage->picture));
    setPressable(tile, false);
    clickedTile.emplace_back(&tile);
    tilesCurrentlyActive.emplace_back(&tile);

    if (outcome.turnedBack[0] >= 0) {
        // A missed pair was up: this press turns it back and opens the next attempt.
        if (soundManager) soundManager->PlaySound(gameObject(), "unmatch");
        for (int back : outcome.turnedBack) {
            if (GameObject* missed = gameObject().child(static_cast<std::size_t>(back))) {
                setPressable(*missed, true);
                if (Tile* t = missed->getComponent<Tile>()) t->Turn(false);
            }
        }
        matchTiles.clear();
        clickedTile.clear();
        tilesCurrentlyActive.clear();
        tilesCurrentlyActive.emplace_back(&tile);
        clickedTile.emplace_back(&tile);
        previouslySlctdTile.reset();
        for (const auto& each : imageButton) {
            if (Tile* t = each ? each->getComponent<Tile>() : nullptr) t->isClicked = false;
        }
        // This press is the first pick of the new attempt, marked as every pick is.
        pressed->isClicked = true;
    }

    if (outcome.kind == play::PressOutcome::Kind::Opened) {
        previouslySlctdTile = &tile;
        PreviouslySlctdTileID = pressed->instanceId;
    } else if (outcome.kind == play::PressOutcome::Kind::Missed) {
        // A miss: both stay face up until the next press turns them back, and the other
        // player makes that press.
        if (twoPlayers()) {
            turns_.missed();
            showTurns();
            Announcer::say(engine(), engine::fillIn(engine().translate("No match. {}."), {turns_.turnLine(engine())}));
        } else {
            Announcer::say(engine(), engine().translate("No match."));
        }
    } else {
        Handle<GameObject> first = previouslySlctdTile;
        startRoutine("AfterEffects", AfterEffects(first, Handle<GameObject>(&tile)));
        std::erase_if(tilesCurrentlyActive, [&](const Handle<GameObject>& t) { return t == first || t == &tile; });
        clickedTile.clear();
        previouslySlctdTile.reset();
        matchTiles.emplace_back(&tile);
        tries = rules().score();
        if (noOfTriesText) noOfTriesText->text = std::to_string(tries);
        if (twoPlayers()) {
            turns_.matched();
            showTurns();
            Announcer::say(engine(), engine::fillIn(engine().translate("Match! A point for player {}."),
                                                    {std::to_string(turns_.turn())}));
        } else {
            Announcer::say(engine(), engine().translate("Match!"));
        }
        ScoringSystem();
    }

    // Judged and scored first, so the press that completes the board wins even when it
    // is the last move.
    if (limitedTries && noOfMoves <= 0) CheckMovesLeft();
}

// ---------------------------------------------------------------- match effect and hint

engine::Routine GridHandller::AfterEffects(Handle<GameObject> P1, Handle<GameObject> P2) {
    // A burst over a face still turning up would hide the picture that made the match, so
    // the effect counts from the moment both faces are whole on screen (at once with motion
    // reduced): the pair hops together, bursts 0.1 s later and is gone 0.1 s after that.
    float turning = 0;
    for (const Handle<GameObject>& tile : {P1, P2}) {
        if (Tile* t = tile ? tile->getComponent<Tile>() : nullptr) turning = std::max(turning, t->flipSecondsLeft());
    }
    if (turning > 0) co_await engine::WaitForSeconds{turning};
    for (const Handle<GameObject>& tile : {P1, P2}) {
        if (Tile* t = tile ? tile->getComponent<Tile>() : nullptr) t->Bounce();
    }
    co_await engine::WaitForSeconds{0.1};
    auto burstOn = [this](const Handle<GameObject>& tile) -> Handle<GameObject> {
        if (!tile) return {};
        Handle<GameObject> burst = engine().instantiate("Prefabs/TileExplosion", tile.get());
        if (burst) {
            burst->rect = {0, 0, tile->rect.w, tile->rect.h};
            burst->setActive(true);
        }
        return burst;
    };
    Explosion1 = burstOn(P1);
    Explosion2 = burstOn(P2);
    co_await engine::WaitForSeconds{0.1};

    if (soundManager) soundManager->PlaySound(gameObject(), "match");
    if (!P1 || !P2) co_return;
    // The pair turns fully transparent and keeps its place in the grid.
    auto* background = P1->getComponent<engine::Image>();
    engine::Color clear = background ? background->color : engine::Color{};
    clear.a = 0;
    for (GameObject* tile : {P1.get(), P2.get()}) {
        if (auto* image = tile->getComponent<engine::Image>()) image->color = clear;
        Tile* t = tile->getComponent<Tile>();
        if (t && t->_rawImage) t->_rawImage->color = clear;
    }
}

void GridHandller::AllImages() { startRoutine("EnableGridForASecond", EnableGridForASecond(hintTime)); }

engine::Routine GridHandller::EnableGridForASecond(float seconds) {
    for (const auto& tile : imageButton) {
        Tile* t = tile ? tile->getComponent<Tile>() : nullptr;
        if (t && !t->isClicked) setFaceUp(*tile, true);
    }
    co_await engine::WaitForSeconds{seconds};
    for (const auto& tile : imageButton) {
        if (tile) setFaceUp(*tile, false);
    }
    for (const auto& tile : clickedTile) {
        if (tile) setFaceUp(*tile, true);
    }
    // A second reveal started meanwhile ends with this one.
    stopRoutine("EnableGridForASecond");
}

// ---------------------------------------------------------------- level end and stars

void GridHandller::ScoringSystem() {
    ++matchesAchieved;
    currentlySlctdTile.reset();
    previouslySlctdTile.reset();
    PreviouslySlctdTileID = 0;
    if (matchesAchieved != targetMatch) return;

    levelOver_ = true;
    hideBanner();
    if (Timer* timer = clock()) timer->SetFlag(false, ProgressBar.get(), &gameObject(), timerValue);
    if (twoPlayers()) {
        // Two players' board keeps nothing: no score of its own, no stars, no records, no tree.
        hideLevelChip();
        Announcer::say(engine(), turns_.outcome(engine()) + ". " + turns_.scoreLine(engine()) + ".");
        startRoutine("ShowTwoPlayerResult", ShowTwoPlayerResult());
        return;
    }
    startRoutine("ShowPopUp", ShowPopUp());
    if (ProgressBar && ProgressBar->activeSelf()) ProgressBar->setActive(false);
    hideLevelChip();
    if (soundManager && uiHandler && uiHandler->WinPopUp) soundManager->PlaySound(*uiHandler->WinPopUp, "");
    if (Score) Score->text = std::to_string(tries);
    Globals::levelScore = tries;
    Announcer::say(engine(), engine::fillIn(engine().translate("Level complete! Score {}."), {std::to_string(tries)}));

    const GameMode* mode = currentGameMode();
    if (!mode) return;
    CalculationForStar();
    // The day's board and a replay are not the level: its record and progress stay as they are.
    if (!recorder_.isReplay() && !recorder_.isDaily()) sendProgress(Globals::levelNo, *mode);
    keepFinishedBoard(true);
}

void GridHandller::keepFinishedBoard(bool won) {
    finished_ = recorder_.finish(won, tries, str1, startTimerValue_, startMoves_);
    if (recorder_.isReplay()) return;
    if (won && recorder_.isDaily() && dataController) dataController->SendDailyWin(*finished_);
    DataService* store = db ? db->dataService() : nullptr;
    if (!store) {
        engine().log().warning("no record store: the board of level {} is not counted in the statistics",
                               Globals::levelNo);
        return;
    }
    store->writeOrWait(fmt::format("the finished board of level {} of {}", finished_->level, finished_->mode),
                       [store, board = *finished_] { return store->history().record(board); });
}

void GridHandller::CalculationForStar() {
    count += static_cast<int>(imageButton.size());
    const int pairs = count / 2;
    minScore = 4 * pairs - 4;
    maxScore = play::highestScore(pairs);
    if (Globals::levelScore >= maxScore) {
        str1 = 3;
    } else if (Globals::levelScore > minScore) {
        str1 = 2;
    } else {
        str1 = 1;
    }
    if (!recorder_.isReplay() && !recorder_.isDaily()) saveLevelRecord();
}

void GridHandller::saveLevelRecord() {
    // Records are shared with the global lists: the update is seen at once by level
    // selection, before the record store has written it.
    auto update = [this](auto record) {
        if (!record) {
            // The rest of the win (the score shown, the progress sent) goes on without it.
            engine().log().warning("no local record for level {} in {}: its stars are not kept", Globals::levelNo,
                                   Globals::gameMode);
            return;
        }
        record->Score = Globals::levelScore;
        record->Star = str1;
        if (!db) {
            engine().log().warning("no record store: the stars of level {} are kept for this run only",
                                   Globals::levelNo);
            return;
        }
        db->UpdateRecord(*record);
    };
    const GameMode* mode = currentGameMode();
    if (!mode) {
        engine().log().warning("no game mode chosen: the stars of level {} are not kept", Globals::levelNo);
        return;
    }
    mode->visitRecords([&](const auto& list) { update(recordOfLevel(list, Globals::levelNo)); });
}

void GridHandller::sendProgress(int level, const GameMode& mode) {
    if (!dataController) {
        engine().log().warning("no data controller: the progress of level {} is not sent", level);
        return;
    }
    // Issued and never awaited. The mode's own record takes the score and the level won in one
    // write; all three level writes carry the mode's number, and mark only the stars.
    DataController& data = *dataController;
    data.UpdateWin(mode, tries, level);
    data.UpdateLevelToNoTimeLimitMode(level, mode.number, false);
    data.UpdateLevelToTimeLimitMode(level, mode.number, false);
    data.UpdateLevelToLimitedTriesMode(level, mode.number, false);
}

void GridHandller::CheckMovesLeft() {
    if (noOfMoves > 0 || matchesAchieved == targetMatch) return;
    LoseLevel(LossReason::OutOfMoves);
}

void GridHandller::LoseLevel(LossReason why) {
    if (levelOver_) return;
    levelOver_ = true;
    // Lost: no level record or progress, only the statistics and the replay.
    hideBanner();
    Globals::levelScore = tries;
    hideLevelChip();
    if (!twoPlayers()) keepFinishedBoard(false);
    startRoutine("ShowLoseCard", ShowLoseCard(why));
}

engine::Routine GridHandller::ShowLoseCard(LossReason why) {
    co_await engine::WaitForSeconds{kLoseBeatSeconds};
    // Hiding the board ends its routines once this one reaches its end, which is below.
    gameObject().setActive(false);
    if (ProgressBar && ProgressBar->activeSelf()) ProgressBar->setActive(false);
    if (!uiHandler) co_return;
    if (GameObject* card = uiHandler->LoosePopUp.get()) {
        if (auto* lose = card->getComponent<LooseScreen>()) lose->SayWhy(why);
        card->setActive(true);
    }
    if (uiHandler->Header) uiHandler->Header->setActive(false);
}

void GridHandller::hideLevelChip() {
    if (!uiHandler || !uiHandler->UIPanel) return;
    if (GameObject* level = uiHandler->UIPanel->findChild("LevelNo")) level->setActive(false);
}

engine::Routine GridHandller::ShowPopUp() {
    co_await engine::WaitForSeconds{0.5};
    // Hiding the board ends its routines once this one reaches its end, which is below.
    gameObject().setActive(false);
    if (uiHandler && uiHandler->Header) uiHandler->Header->setActive(false);
    if (uiHandler && recorder_.plan()) uiHandler->hideNextLevel();
    if (uiHandler && uiHandler->TriviaScreen) uiHandler->TriviaScreen->setActive(true);
}

// ---------------------------------------------------------------- two players

bool GridHandller::twoPlayers() const {
    const GameMode* mode = currentGameMode();
    return mode && mode->players == 2;
}

void GridHandller::showTurns() {
    if (turnText_) turnText_->text = turns_.turnLine(engine());
    if (turnScoresText_) turnScoresText_->text = turns_.scoreLine(engine());
}

engine::Routine GridHandller::ShowTwoPlayerResult() {
    co_await engine::WaitForSeconds{0.5};
    // Hiding the board ends its routines once this one reaches its end, which is below.
    gameObject().setActive(false);
    if (!uiHandler) co_return;
    if (uiHandler->Header) uiHandler->Header->setActive(false);
    GameObject* card = uiHandler->TwoPlayerResult.get();
    if (!card) {
        engine().log().error("board '{}': the game scene has no two-player result card", gameObject().name());
        co_return;
    }
    if (GameObject* title = card->findPath("TwoPlayerCard/Outcome")) {
        if (auto* text = title->getComponent<engine::Text>()) text->text = turns_.outcome(engine());
    }
    if (GameObject* line = card->findPath("TwoPlayerCard/Scores")) {
        if (auto* text = line->getComponent<engine::Text>()) text->text = turns_.scoreLine(engine());
    }
    card->setActive(true);
    if (soundManager && uiHandler->WinPopUp) soundManager->PlaySound(*uiHandler->WinPopUp, "");
}
