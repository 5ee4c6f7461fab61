#include "support/BoardMoves.h"

#include <map>
#include <string>

#include <gtest/gtest.h>

namespace testsupport {

using Json = nlohmann::ordered_json;

// The tiles' picture ids, by tile.
std::vector<int> faces(Conversation& game) {
    std::vector<int> ids;
    const Json board = game.ask("board");
    EXPECT_TRUE(board.contains("tiles")) << board.dump();
    for (const auto& tile : board["tiles"]) ids.push_back(tile["instanceId"].get<int>());
    return ids;
}

std::vector<std::vector<int>> pairsOf(const Json& board, bool pressableOnly) {
    std::map<int, std::vector<int>> byPicture;
    for (const auto& tile : board["tiles"]) {
        if (pressableOnly && tile["pressable"] != true) continue;
        byPicture[tile["instanceId"].get<int>()].push_back(tile["index"].get<int>());
    }
    std::vector<std::vector<int>> pairs;
    for (auto& [picture, tiles] : byPicture) pairs.push_back(std::move(tiles));
    return pairs;
}

// Presses the face-down tiles pair by pair: each picture's two tiles one after the other.
// `pairs` limits how many pairs; the board is won once none is left.
void matchPairs(Conversation& game, int pairs) {
    std::map<int, std::vector<int>> tilesOf;
    const Json tiles = game.ask("board")["tiles"];
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        if (!tiles[i]["faceUp"].get<bool>()) tilesOf[tiles[i]["instanceId"].get<int>()].push_back(static_cast<int>(i));
    }
    for (const auto& [id, both] : tilesOf) {
        if (pairs-- == 0) return;
        for (int tile : both) ASSERT_TRUE(game.ask("tile " + std::to_string(tile)).contains("pressed"));
    }
}

void winBoard(Conversation& game) {
    matchPairs(game);
    game.ask("step 1");
}

// One pair, then a miss, then every other pair: a win in more presses than the fewest (the
// score counts matches alone, so it is the same). The missed tiles stay up until the next
// attempt turns them back, so their pictures' pairs come last.
void winAfterAMiss(Conversation& game) {
    const std::vector<int> ids = faces(game);
    std::map<int, std::vector<int>> tilesOf;
    for (std::size_t i = 0; i < ids.size(); ++i) tilesOf[ids[i]].push_back(static_cast<int>(i));
    ASSERT_GE(tilesOf.size(), 3u);
    auto picture = tilesOf.begin();
    const std::vector<int> first = (picture++)->second;
    const int missA = picture->first;
    const int missB = (++picture)->first;
    std::vector<int> order = first;
    order.push_back(tilesOf[missA][0]);
    order.push_back(tilesOf[missB][0]);
    for (const auto& [id, both] : tilesOf) {
        if (both != first && id != missA && id != missB) order.insert(order.end(), both.begin(), both.end());
    }
    for (int missed : {missA, missB}) order.insert(order.end(), tilesOf[missed].begin(), tilesOf[missed].end());
    for (int tile : order) ASSERT_TRUE(game.ask("tile " + std::to_string(tile)).contains("pressed"));
    game.ask("step 1");
    ASSERT_EQ(game.ask("board")["matchesAchieved"], game.ask("board")["targetMatch"]) << "the board is won";
}

// Two misses over and over (a pressed tile stays up until the next attempt turns it back,
// so the misses take turns) until the moves run out.
void loseByMoves(Conversation& game) {
    const std::vector<int> ids = faces(game);
    std::vector<int> misses;  // a, b, c, d: a and b differ, c and d differ, four tiles
    for (int tile = 0; tile < static_cast<int>(ids.size()) && misses.size() < 4; ++tile) {
        if (misses.size() % 2 == 1 &&
            ids[static_cast<std::size_t>(tile)] == ids[static_cast<std::size_t>(misses.back())])
            continue;
        misses.push_back(tile);
    }
    ASSERT_EQ(misses.size(), 4u);
    for (std::size_t n = 0; n < 400 && game.ask("board")["noOfMoves"].get<int>() > 0; ++n) {
        ASSERT_TRUE(game.ask("tile " + std::to_string(misses[n % 4])).contains("pressed"));
    }
    game.ask("step 1");
}

}  // namespace testsupport
