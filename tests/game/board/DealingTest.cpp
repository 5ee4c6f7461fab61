// Dealing: which pictures a board draws from the cache and where they land.

#include <set>

#include "engine/Picture.h"
#include "tests/game/GameSceneFixture.h"

namespace {

using gametest::GameSceneTest;

// Checks the deal at two levels. Some tests start a whole level through the fixture and look at
// the board the scene built from the cached pictures; others hand a list of their own straight to
// a second board made from a template. Both kinds group the tiles by instanceId, the identity two
// tiles must share to match, and expect two tiles for a picture listed once. The last two tests
// load the scene by a grid name, one unknown and one in odd letter case.
class DealingTest : public GameSceneTest {
protected:
    /// A board made from its template in the running scene and dealt `pictures` directly.
    GridHandller& dealDirectly(const std::string& grid, const std::vector<std::shared_ptr<engine::Picture>>& pictures) {
        // This board is added to a scene that must already be running with a Canvas, so callers
        // call play first and then read the returned grid.
        auto made = engine.instantiate("Prefabs/Grid/" + grid, engine.find("Canvas"));
        auto* handller = made->getComponent<GridHandller>();
        handller->GetRandomImagesFromDownloadedList(pictures);
        return *handller;
    }
    static std::vector<std::shared_ptr<engine::Picture>> pictures(int count) {
        std::vector<std::shared_ptr<engine::Picture>> list;
        for (int i = 0; i < count; ++i) list.push_back(engine::Picture::create(2, 2, "p" + std::to_string(i)));
        return list;
    }
    // Maps each identity on the board to the number of tiles that carry it.
    static std::map<int, int> tilesPerIdentity(const GridHandller& grid) {
        std::map<int, int> counts;
        for (std::size_t i = 0; i < grid.gameObject().childCount(); ++i) {
            ++counts[grid.gameObject().child(i)->getComponent<Tile>()->instanceId];
        }
        return counts;
    }
};

TEST_F(DealingTest, EveryDrawnPictureLiesOnExactlyTwoTilesAndEachBoardDiffers) {
    std::set<std::vector<int>> layouts;
    std::set<std::set<std::string>> choices;
    for (std::uint64_t seed : {1, 2, 3, 4}) {
        // A new engine with its own seed for each pass makes the four boards differ in a
        // repeatable way.
        makeEngine(seed);
        play("NoTimeLimit", 2);  // 4 x 3: 12 tiles, 6 pictures out of the 32 cached
        ASSERT_EQ(tileCount(), 12u);
        const auto groups = tilesByPicture();
        ASSERT_EQ(groups.size(), 6u);
        std::vector<int> layout;
        std::set<std::string> chosen;
        for (const auto& [id, tiles] : groups) EXPECT_EQ(tiles.size(), 2u) << "picture " << id;
        for (std::size_t i = 0; i < tileCount(); ++i) {
            layout.push_back(tile(i).instanceId);
            EXPECT_FALSE(faceUp(i)) << "a fresh board shows no face";
            EXPECT_EQ(tile(i)._rawImage->picture->id(), tile(i).instanceId) << "the face shown is the one dealt";
            // Names are gathered because they can be compared between boards, which the identities
            // cannot.
            chosen.insert(tile(i)._rawImage->picture->name());
        }
        // Identities differ between boards; compare where equal pictures lie instead.
        std::vector<int> shape;
        // Replaces an identity by its rank among the board's identities. If 70 and 91 are the two
        // lowest, a layout starting 91, 70, 91 becomes 1, 0, 1.
        for (int id : layout) shape.push_back(static_cast<int>(std::distance(groups.begin(), groups.find(id))));
        layouts.insert(shape);
        choices.insert(chosen);
    }
    // Two different results among the four are enough, so a chance repeat does not fail the test.
    EXPECT_GT(layouts.size(), 1u) << "the same positions on every board";
    EXPECT_GT(choices.size(), 1u) << "the same pictures on every board";
}

TEST_F(DealingTest, TheBiggestBoardUsesAllThirtyTwoCachedPictures) {
    play("NoTimeLimit", 10);
    ASSERT_EQ(tileCount(), 64u);
    const auto groups = tilesByPicture();
    // 64 tiles are 32 pairs, so the cache has to supply all of its pictures with none to spare.
    EXPECT_EQ(groups.size(), 32u);
    for (const auto& [id, tiles] : groups) EXPECT_EQ(tiles.size(), 2u);
    EXPECT_EQ(ui().gridHandler.get(), &board()) << "the board must exist before the screen controller looks for it";
}

TEST_F(DealingTest, AListOfExactlyMaxTextureEntriesUsesEveryEntry) {
    play("NoTimeLimit", 1);
    // Six pictures fill the 12 tiles of a 4 x 3 board exactly, with nothing left out and nothing
    // added.
    const auto given = pictures(6);
    GridHandller& grid = dealDirectly("Grid4X3", given);
    std::map<int, int> expected;
    for (const auto& p : given) expected[p->id()] = 2;
    // Comparing whole maps also catches an identity that was not in the list.
    EXPECT_EQ(tilesPerIdentity(grid), expected);
}

TEST_F(DealingTest, OnePictureObjectGivenTwiceLiesOnFourTilesThatAllMatchEachOther) {
    play("NoTimeLimit", 1);
    auto given = pictures(5);
    // The sixth entry is the same object as the first. The list is long enough for the board but
    // holds only five identities, and the repeated one gets 2 + 2 tiles.
    given.push_back(given[0]);
    GridHandller& grid = dealDirectly("Grid4X3", given);
    const auto counts = tilesPerIdentity(grid);
    ASSERT_EQ(counts.at(given[0]->id()), 4);

    // Press the four in any pairing: both pairs match.
    std::vector<std::size_t> four;
    for (std::size_t i = 0; i < grid.gameObject().childCount(); ++i) {
        if (grid.gameObject().child(i)->getComponent<Tile>()->instanceId == given[0]->id()) four.push_back(i);
    }
    auto pressOn = [&](std::size_t i) {
        // The press only waits in the queue until the frame below is run, so the tiles are turned
        // one at a time.
        engine.queuePress(*grid.gameObject().child(i)->getComponent<engine::Button>());
        engine.runFrame();
    };
    // Pairs the first tile with the last and the two middle ones with each other. A match depends
    // on the identity alone, not on which list entry a tile was dealt from.
    for (std::size_t i : {four[0], four[3], four[1], four[2]}) pressOn(i);
    EXPECT_EQ(grid.matchesAchieved, 2);
    // Tries go up with each press, not with each pair.
    EXPECT_EQ(grid.tries, 4);
}

TEST_F(DealingTest, TooFewPicturesAreToppedUpWithNumberedFacesSoEveryPairStaysDistinct) {
    play("NoTimeLimit", 1);
    // The empty list needs all six faces made up; two pictures need four more.
    for (int given : {0, 2}) {
        GridHandller& grid = dealDirectly("Grid4X3", pictures(given));
        const auto counts = tilesPerIdentity(grid);
        EXPECT_EQ(counts.size(), 6u) << given << " pictures given";
        for (const auto& [id, tiles] : counts) EXPECT_EQ(tiles, 2);
    }
    EXPECT_TRUE(log.contains("needs 6 pictures but was given 2"));
}

TEST_F(DealingTest, AnUnknownGridLeavesTheSceneWithoutABoardAndSaysSo) {
    Globals::gameMode = "NoTimeLimit";
    Globals::gridSize = "Grid9x9";
    ASSERT_TRUE(engine.loadSceneNow("GameScene"));
    // The scene loads even without its template, and a few frames show that it also runs on
    // without a board.
    engine.runFrames(3);
    EXPECT_EQ(findBoard(), nullptr);
    EXPECT_TRUE(log.contains("no template at \"Prefabs/Grid/Grid9x9\""));
}

TEST_F(DealingTest, GridNamesAreFoundWhateverTheirLetterCase) {
    Globals::gameMode = "NoTimeLimit";
    Globals::gridSize = "grid6X5";
    ASSERT_TRUE(engine.loadSceneNow("GameScene"));
    ASSERT_NE(findBoard(), nullptr);
    // The board takes its name from the template's spelling, not from the one asked for.
    EXPECT_EQ(board().gameObject().name(), "Grid6x5");
    EXPECT_EQ(tileCount(), 30u);
}

}  // namespace
