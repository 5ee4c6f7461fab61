// A shared replay file: what the game writes reads back as the same board, and a file that
// is not a replay of this game's boards is refused whole, saying why.

#include <functional>
#include <string>
#include <tuple>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "data/ReplayFile.h"

namespace {

using Json = nlohmann::json;

// Builds the valid replay both tests start from: the first writes it and reads it back, the second
// damages one field of it at a time. Its values depend on each other, so a change to the level,
// deal or presses must keep them consistent, or the refusal cases would fail for a reason other
// than the one they name.
ReplayFile dailyReplay() {
    ReplayFile replay;
    replay.player = "Ada";
    FinishedBoard& b = replay.board;
    b.mode = "TimeChallenge";
    b.level = 1;  // 3 x 2
    b.dailyDate = "2026-12-25";
    b.won = true;
    b.score = 8;
    b.stars = 3;
    b.seconds = 2.5;
    // One face per tile, six for a 3 x 2 board, and each face appears exactly twice: tile i
    // matches tile i + 3.
    b.deal = {4, 0, 33, 4, 0, 33};  // 33: a numbered face past the picture list
    // Each press is a tile index and a time. They go pair by pair, 0 with 3, 1 with 4, 2 with 5.
    // Two presses share the time 1.0, so equal times must be accepted; only a step backwards is
    // refused.
    b.presses = {{0, 0.5}, {3, 1.0}, {1, 1.0}, {4, 2.25}, {2, 2.5}, {5, 3.0}};
    b.timerValue = 30;
    b.noOfMoves = 10;
    b.finishedAt = "2026-12-25T10:00:00Z";
    return replay;
}

TEST(ReplayFile, WhatIsWrittenReadsBackAsTheSameBoard) {
    const ReplayFile written = dailyReplay();
    std::string error;
    const auto read = ReplayFile::read(written.text(), &error);
    // Stops here on a refusal, since the lines below dereference the result.
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(read->player, "Ada");
    const FinishedBoard& a = written.board;
    const FinishedBoard& b = read->board;
    EXPECT_EQ(std::tie(b.mode, b.level, b.dailyDate, b.won, b.score, b.stars, b.deal, b.presses, b.finishedAt),
              std::tie(a.mode, a.level, a.dailyDate, a.won, a.score, a.stars, a.deal, a.presses, a.finishedAt));
    // Exact comparison works because 2.5 has an exact binary form and must come back unchanged.
    EXPECT_EQ(b.seconds, a.seconds);
    EXPECT_EQ(b.timerValue, a.timerValue);
    EXPECT_EQ(b.noOfMoves, a.noOfMoves);
    EXPECT_EQ(ReplayFile::fileName(a), "lumapip-replay-2026-12-25-TimeChallenge.json");
}

TEST(ReplayFile, AFileThatIsNoReplayOfThisGameIsRefusedWithTheReason) {
    const Json good = Json::parse(dailyReplay().text());
    struct Case {
        const char* what;
        std::function<void(Json&)> damage;
        const char* reason;  // a part of the error
    };
    // Each case breaks one thing. For example, setting deal[0] to 0 gives 0, 0, 33, 4, 0, 33,
    // where 4 is left single; setting the fourth press to 0.25 puts it before the third at 1.0;
    // and tile 6 is the first index past a board whose tiles run from 0 to 5.
    const Case cases[] = {
        {"another format", [](Json& f) { f["format"] = "lumapip-save"; }, "not a replay of this game"},
        {"a newer version", [](Json& f) { f["version"] = 2; }, "newer game"},
        {"an unknown mode", [](Json& f) { f["mode"] = "Blitz"; }, "not one this game records"},
        {"two players' board", [](Json& f) { f["mode"] = "TwoPlayers"; }, "not one this game records"},
        {"an eleventh level", [](Json& f) { f["level"] = 11; }, "level"},
        {"a level as text", [](Json& f) { f["level"] = "1"; }, "level"},
        {"a date that is none", [](Json& f) { f["dailyDate"] = "2026-02-30"; }, "date"},
        {"stars on a loss", [](Json& f) { f["won"] = false; }, "no stars"},
        {"a negative score", [](Json& f) { f["score"] = -8; }, "score"},
        {"a deal for another board",
         [](Json& f) {
             // Both faces are paired, so only the count is wrong: four tiles where level 1 has
             // six.
             f["deal"] = Json::array({0, 0, 1, 1});
         },
         "level 1 has 6"},
        {"a picture number past the limit", [](Json& f) { f["deal"][0] = 5000; }, "deal"},
        {"a picture without its match", [](Json& f) { f["deal"][0] = 0; }, "without its match"},
        {"a press past the board", [](Json& f) { f["presses"][2][0] = 6; }, "past the board's 6 tiles"},
        {"a press back in time", [](Json& f) { f["presses"][3][1] = 0.25; }, "time order"},
        {"a press that is no pair", [](Json& f) { f["presses"][0] = Json::array({0}); }, "presses"},
        {"a countdown past an hour", [](Json& f) { f["timerValue"] = 1e9; }, "countdown"},
        {"a name of a thousand letters", [](Json& f) { f["player"] = std::string(1000, 'a'); }, "name"},
        {"no end time", [](Json& f) { f.erase("finishedAt"); }, "when"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so damage never carries over to the next.
        Json file = good;
        c.damage(file);
        std::string error;
        EXPECT_FALSE(ReplayFile::read(file.dump(), &error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
    // Input that fails before any field can be checked: nothing at all, JSON cut short, an array
    // instead of an object, and one byte more than the size limit. Only some reason is required
    // here, not a particular wording.
    for (const std::string& bytes : {std::string(), std::string("{\"format\":"), std::string("[1,2,3]"),
                                     std::string(ReplayFile::kMaxBytes + 1, ' ')}) {
        std::string error;
        EXPECT_FALSE(ReplayFile::read(bytes, &error)) << bytes.substr(0, 20);
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
