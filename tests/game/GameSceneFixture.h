#pragma once
// What the board's tests share: the real "GameScene" and board templates on a seeded
// engine with the headless backend, a data folder whose picture cache holds the 32
// shipped tile pictures, and helpers that press tiles the way a player does and read
// what the player would see.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board/GridHandller.h"
#include "board/Tile.h"
#include "board/Timer.h"
#include "data/DatabaseManager.h"
#include "data/ReadDatabase.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "scenes/BoardTemplates.h"
#include "scenes/Scenes.h"
#include "screens/UIHandller.h"
#include "state/Globals.h"
#include "support/ShippedAssets.h"
#include "support/TempFolder.h"
#include "support/game/HeadlessWorld.h"

namespace gametest {

/// A data and a cache folder of the test's own, removed with it, beside the shipped
/// streaming assets. The cache holds Textures/1.png ... 32.png copied from the shipped
/// pictures unless told otherwise.
struct TestFolders {
    explicit TestFolders(bool withPictures = true) {
        if (withPictures) testsupport::copyShippedPictures(textures());
    }

    std::filesystem::path textures() const { return paths.persistentData / "Textures"; }
    static std::string picture(int n) { return testsupport::pictureName(n); }

    testsupport::TempFolder root{"gametest"};
    engine::Paths paths = root.enginePaths(testsupport::shippedStreamingAssets());
};

/// The folders come before the world that runs on them.
struct WithTestFolders {
    explicit WithTestFolders(bool withPictures = true) : folders(withPictures) {}
    TestFolders folders;
};

/// The game scene on a fresh engine. Globals start as in a new process; the world's tree is
/// the only service unless a test opens a services scope.
class GameSceneTest : public ::testing::Test, protected WithTestFolders, protected testsupport::HeadlessWorld {
protected:
    explicit GameSceneTest(double frameSeconds = 1.0 / 60.0, bool withPictures = true)
        : WithTestFolders(withPictures),
          HeadlessWorld("gametest", {.frameSeconds = frameSeconds, .paths = folders.paths}) {
        Globals::reset();
        registerScenes();
    }
    ~GameSceneTest() override { Globals::reset(); }

    /// A new start of the game on the same folders, with its random generator seeded with `seed`.
    void makeEngine(std::uint64_t seed) {
        restart(seed, /*waitForServices=*/false);
        registerScenes();
    }
    void registerScenes() {
        scenes::registerGameScene(engine);
        scenes::registerBoardTemplates(engine);
    }

    /// The record store of the data folder, kept across scene loads, with the level
    /// records read into the global lists.
    void useRecordStore() {
        auto& keeper = engine.createObject("DatabaseManager");
        keeper.addComponent<DatabaseManager>();
        keeper.addComponent<ReadDatabase>();
        engine.runFrame();
        ASSERT_EQ(Globals::NolimitList.size(), 10u);
    }
    template <class Record>
    std::shared_ptr<Record> storedRecord(int level) {
        auto rows = DatabaseManager::instance()->ReadTable<Record>();
        if (!rows) return nullptr;
        for (auto& row : *rows) {
            if (row->Level == level) return row;
        }
        return nullptr;
    }

    /// What a level button does, then the scene's first frame, in which the board starts.
    void play(const std::string& mode, int level) {
        Globals::gameMode = mode;
        Globals::levelNo = level;
        Globals::gridSize = scenes::boardForLevel(level)->gridName;
        ASSERT_TRUE(engine.loadSceneNow("GameScene"));
        engine.runFrame();
        ASSERT_NE(findBoard(), nullptr) << "no board was made";
    }

    GridHandller* findBoard() const {
        GridHandller* found = nullptr;
        engine.visitAll([&](engine::GameObject& object) {
            found = object.getComponent<GridHandller>();
            return found == nullptr;
        });
        return found;
    }
    GridHandller& board() const {
        if (!board_) board_ = findBoard();
        return *board_;
    }
    UIHandller& ui() const { return *engine.find("UIHandler")->getComponent<UIHandller>(); }
    Timer& clock() const { return *board().timerText->gameObject().getComponent<Timer>(); }

    std::size_t tileCount() const { return board().gameObject().childCount(); }
    engine::GameObject& tileObject(std::size_t i) const { return *board().gameObject().child(i); }
    Tile& tile(std::size_t i) const { return *tileObject(i).getComponent<Tile>(); }
    bool faceUp(std::size_t i) const { return tileObject(i).child(0)->activeSelf(); }
    bool pressable(std::size_t i) const { return tileObject(i).getComponent<engine::Button>()->pressable; }
    float alpha(std::size_t i) const { return tileObject(i).getComponent<engine::Image>()->color.a; }

    /// Press tile i as a player does: delivered in the next frame, which is run.
    void press(std::size_t i) {
        engine.queuePress(*tileObject(i).getComponent<engine::Button>());
        engine.runFrame();
    }
    void seconds(double s) { engine.runFrames(static_cast<std::uint64_t>(s * 60.0 + 0.5)); }

    /// Tile indexes grouped by the identity of their picture.
    std::map<int, std::vector<std::size_t>> tilesByPicture() const {
        std::map<int, std::vector<std::size_t>> groups;
        for (std::size_t i = 0; i < tileCount(); ++i) groups[tile(i).instanceId].push_back(i);
        return groups;
    }
    /// The still open pairs, one per picture, in a fixed order.
    std::vector<std::pair<std::size_t, std::size_t>> openPairs() const {
        std::vector<std::pair<std::size_t, std::size_t>> pairs;
        for (const auto& [id, tiles] : tilesByPicture()) {
            std::vector<std::size_t> open;
            for (std::size_t i : tiles) {
                if (pressable(i)) open.push_back(i);
            }
            for (std::size_t k = 0; k + 1 < open.size(); k += 2) pairs.emplace_back(open[k], open[k + 1]);
        }
        return pairs;
    }
    /// Two pressable tiles with different pictures.
    std::pair<std::size_t, std::size_t> missPair() const {
        auto pairs = openPairs();
        return {pairs.at(0).first, pairs.at(1).first};
    }
    void matchOnePair() {
        auto [a, b] = openPairs().at(0);
        press(a);
        press(b);
    }
    /// A miss, turned back by the next press, which opens a pair that the press after
    /// completes: a match right after a turned-back pair. Needs two open pairs.
    void matchAfterAMiss() {
        auto pairs = openPairs();
        press(pairs.at(0).first);
        press(pairs.at(1).first);
        if (pairs.size() >= 3) {
            press(pairs[2].first);
            press(pairs[2].second);
        } else {
            press(pairs[0].second);
            press(pairs[0].first);
        }
    }
    /// "M" matches a pair straight away, "T" matches one after a turned-back miss; the
    /// score after each.
    std::vector<int> playMatches(const std::string& moves) {
        std::vector<int> scores;
        for (char move : moves) {
            if (move == 'M') matchOnePair();
            if (move == 'T') matchAfterAMiss();
            scores.push_back(board().tries);
        }
        return scores;
    }

    std::vector<std::string> clips() {
        std::vector<std::string> names;
        for (const auto& sound : backend.recorder().played()) names.push_back(sound.object + ":" + sound.clip);
        return names;
    }

    mutable engine::Handle<GridHandller> board_;  // the last board found
};

}  // namespace gametest
