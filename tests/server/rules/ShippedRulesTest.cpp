// The rules the server ships, against every place the game reads and writes: who may read,
// write, update and compare-and-set each, and which shapes of value are refused.
#include <gtest/gtest.h>

#include "server/rules/Rules.h"
#include "tests/server/rules/JsonTree.h"

namespace {

using nlohmann::json;
using server::rules::Rules;
using server::rules::Viewer;
using server::rules::WriteKind;
using testsupport::TreePath;

// Loaded once from the source tree, on the first call, and kept for the whole run. The path is
// joined at compile time, so LUMAPIP_SOURCE_DIR must be a string literal.
const Rules& shippedRules() {
    static const Rules rules = Rules::load(LUMAPIP_SOURCE_DIR "/server/rules.json");
    return rules;
}

// The values the game writes, as it writes them.
const json kModeRecord = json::parse(R"({"Email": "me@example.org", "StarStatus": "1|||||||||", "Name": "Me",
    "Level": 1, "Score": 120, "HintInAppStatus": 0, "TimeInAppStatus": 0, "MovesInAppStatus": 0})");
// The short entry under LeaderBoard/me, made in storedTree, holds only Level and Score; this
// fuller one belongs under a mode.
const json kBoardEntry = json::parse(R"({"Name": "Me", "PicUrl": "http://127.0.0.1/me.png", "Level": 1, "Rank": 0,
    "Score": 120})");
// The daily cases are measured against these numbers: score 64, then 20 moves, then 31.5 seconds.
// Changing one of them shifts the boundary that values such as 19 moves or 31.25 and 31.75 seconds
// are meant to test.
const json kDailyEntry = json::parse(R"({"score": 64, "moves": 20, "seconds": 31.5, "name": "Me",
    "picture": "http://127.0.0.1/me.png"})");
// A list, so its places are addressed by index: Leaders/1/score is the 120 of the second leader.
const json kLeaders =
    json::parse(R"([{"score": 300, "email": "a@example.org"}, {"score": 120, "email": "me@example.org"}])");

/// The tree before each write: both players have played once.
json storedTree() {
    // Starts as null and turns into nested objects as operator[] names each key, so no level has
    // to be created beforehand.
    json tree;
    for (const char* uid : {"me", "them"}) {
        tree["Player"][uid]["NoTimeLimitMode"] = kModeRecord;
        tree["LeaderBoard"]["NoTimeLimitMode"][uid] = kBoardEntry;
        // Player ids and mode names are neighbours directly under LeaderBoard: this line writes
        // LeaderBoard/me, the line above it LeaderBoard/NoTimeLimitMode/me. The rules have to tell
        // the two kinds of key apart, which one of the refused shapes below relies on.
        tree["LeaderBoard"][uid] = {{"Level", 1}, {"Score", 120}};
        tree["Leaderboards"]["LeaderBoard"][uid] = {{"Name", "Me"}, {"Email", "me@example.org"}};
        // Only this day and this mode have entries. The cases on 2026-12-26 therefore meet no
        // earlier result, and nothing but the shape of the entry can refuse them.
        tree["Daily"]["2026-12-25"]["TimeChallenge"][uid] = kDailyEntry;
    }
    tree["Leaders"] = kLeaders;
    return tree;
}

// Asks whether the write would be allowed, without keeping it. Each call builds the stored tree
// anew and lays the value into a copy, so cases cannot influence one another and their order does
// not matter.
bool writes(const TreePath& path, const json& value, const Viewer& viewer, WriteKind kind) {
    const json stored = storedTree();
    return shippedRules().allowsWrite(path, viewer, testsupport::valuesOf(stored),
                                      testsupport::valuesOf(testsupport::jsonWith(stored, path, value)), kind);
}

/// "rwuc" with a '-' for each refused: read, write the value, update one child (a multi-path
/// update asks for each changed path), compare-and-set the value.
std::string answers(const TreePath& path, const json& value, const TreePath& updated, const json& update,
                    const Viewer& viewer) {
    // All four start as refused, and each question below may turn only its own letter.
    std::string result = "----";
    if (shippedRules().allowsRead(path, viewer, testsupport::valuesOf(storedTree()))) result[0] = 'r';
    if (writes(path, value, viewer, WriteKind::Plain)) result[1] = 'w';
    // The update is judged against the stored tree and not on top of the value asked about in the
    // line before. That is why one field of a day not yet played is refused even though the whole
    // entry at the same place is accepted.
    if (writes(updated, update, viewer, WriteKind::Plain)) result[2] = 'u';
    // Compare-and-set is asked for the value at path only; the updated child is tried as a plain
    // write alone.
    if (writes(path, value, viewer, WriteKind::CompareAndSet)) result[3] = 'c';
    return result;
}

TEST(ShippedRules, EachPlaceOfTheGamesTreeByViewerAndKindOfWrite) {
    struct Place {
        TreePath path;
        json value;
        TreePath updated;
        json update;
        // The expected answers for a viewer without an id, for me and for them, in the letters of
        // answers().
        const char* signedOut;
        const char* owner;
        const char* otherPlayer;
    };
    // For Leaders the string r--c means that a plain write is refused at the list and at
    // Leaders/1/score, while the same list by compare-and-set passes. The daily entry written over
    // itself is as good as the stored one and passes. With 18 moves against 20 the slower 40
    // seconds do not matter, and with 20 moves on both sides 30 seconds beat 31.5. Lists above the
    // entries, such as LeaderBoard/NoTimeLimitMode, can be read by both players but written by
    // neither.
    const Place cases[] = {
        {{"Player", "me"},
         {{"NoTimeLimitMode", kModeRecord}},
         {"Player", "me", "HintInAppStatus"},
         1,  //
         "----",
         "rwuc",
         "----"},
        {{"Player", "me", "NoTimeLimitMode"},
         kModeRecord,
         {"Player", "me", "NoTimeLimitMode", "Score"},
         150,  //
         "----",
         "rwuc",
         "----"},
        {{"Player", "me", "LimitedMovesMode"},
         kModeRecord,
         {"Player", "me", "LimitedMovesMode", "StarStatus"},
         "11||||||||",
         "----",
         "rwuc",
         "----"},
        {{"Player", "me", "MovesInAppStatus"},
         1,
         {"Player", "me", "MovesInAppStatus"},
         0,  //
         "----",
         "rwuc",
         "----"},
        {{"Player"},
         json{{"me", {{"NoTimeLimitMode", kModeRecord}}}},
         {"Player", "x"},
         1,  //
         "----",
         "----",
         "----"},
        {{"LeaderBoard", "TimeLimitMode", "me"},
         kBoardEntry,
         {"LeaderBoard", "TimeLimitMode", "me", "Level"},
         2,
         "----",
         "rwuc",
         "r---"},
        {{"LeaderBoard", "NoTimeLimitMode"},
         json{{"me", kBoardEntry}},
         {"LeaderBoard", "NoTimeLimitMode", "x"},
         kBoardEntry,
         "----",
         "r---",
         "r---"},
        {{"LeaderBoard"}, json::object(), {"LeaderBoard", "x"}, 1, "----", "r---", "r---"},
        {{"LeaderBoard", "me"},
         json{{"Level", 3}, {"Score", 400}},
         {"LeaderBoard", "me", "Score"},
         500,  //
         "----",
         "rwuc",
         "r---"},
        {{"Leaderboards", "LeaderBoard", "me"},
         json{{"Name", "Me"}, {"Email", "me@example.org"}},
         {"Leaderboards", "LeaderBoard", "me", "Name"},
         "New name",
         "----",
         "rwuc",
         "r---"},
        {{"Leaderboards"}, json::object(), {"Leaderboards", "x"}, 1, "----", "r---", "r---"},
        // The five best are shared: every signed-in player may change them, by compare-and-set only.
        {{"Leaders"}, kLeaders, {"Leaders", "1", "score"}, 130, "----", "r--c", "r--c"},
        // The day's board: each player writes only their own entry, and only one as good or better.
        {{"Daily", "2026-12-25", "TimeChallenge", "me"},
         kDailyEntry,
         {"Daily", "2026-12-25", "TimeChallenge", "me", "score"},
         128,
         "----",
         "rwuc",
         "r---"},
        // Every win of a board scores the same: the same score in fewer moves is better, and so
        // are the same moves in fewer seconds.
        {{"Daily", "2026-12-25", "TimeChallenge", "me"},
         json{{"score", 64}, {"moves", 18}, {"seconds", 40}, {"name", "Me"}, {"picture", ""}},
         {"Daily", "2026-12-25", "TimeChallenge", "me", "moves"},
         19,
         "----",
         "rwuc",
         "r---"},
        {{"Daily", "2026-12-25", "TimeChallenge", "me"},
         json{{"score", 64}, {"moves", 20}, {"seconds", 30}, {"name", "Me"}, {"picture", ""}},
         {"Daily", "2026-12-25", "TimeChallenge", "me", "seconds"},
         31.25,
         "----",
         "rwuc",
         "r---"},
        // A day not played yet: the entry goes in whole; one field alone would leave it incomplete.
        {{"Daily", "2026-12-26", "LimitedTries", "me"},
         kDailyEntry,
         {"Daily", "2026-12-26", "LimitedTries", "me", "seconds"},
         12,
         "----",
         "rw-c",
         "r---"},
        {{"Daily", "2026-12-25"}, json::object(), {"Daily", "2026-12-25", "x"}, 1, "----", "r---", "r---"},
        {{}, json::object(), {"Other"}, 1, "----", "----", "----"},
    };
    for (const auto& c : cases) {
        // The daily path of me appears three times with different values, so a failure there is
        // told apart by the expected letters and not by this trace.
        SCOPED_TRACE(testing::PrintToString(c.path));
        EXPECT_EQ(answers(c.path, c.value, c.updated, c.update, Viewer{}), c.signedOut) << "signed out";
        EXPECT_EQ(answers(c.path, c.value, c.updated, c.update, Viewer{"me"}), c.owner) << "the owner";
        // This player has entries of their own in the stored tree, so a refusal here is about
        // whose place it is and not about an unknown player.
        EXPECT_EQ(answers(c.path, c.value, c.updated, c.update, Viewer{"them"}), c.otherPlayer) << "another player";
    }
}

TEST(ShippedRules, RefusesValuesOfTheWrongShapeFromTheOwner) {
    struct Shape {
        const char* what;
        TreePath path;
        json value;
        // The kind is one the place accepts from this viewer when the value is good. The Leaders
        // cases use compare-and-set because a plain write there is refused whatever the value, and
        // such a case would pass without testing the shape.
        WriteKind kind;
        // Left out by the cases written as me. The one that sets it signs in a player whose id
        // equals a mode name, so that LeaderBoard/NoTimeLimitMode looks like that player's own
        // node; the whole list of the mode must still be refused.
        std::string uid = "me";
    };
    // The daily refusals follow the order score, moves, seconds against the stored 64, 20 and
    // 31.5. A score of 32 loses in spite of 2 moves and 1 second, 64 in 21 moves loses in spite of
    // 5 seconds, and 31.75 seconds lose with the other two equal. Removing an entry is refused as
    // well, since otherwise a player could delete it and then store a worse one.
    const Shape cases[] = {
        {"a score as text", {"Player", "me", "NoTimeLimitMode", "Score"}, "120", WriteKind::Plain},
        {"a name as a number", {"Player", "me", "TimeLimitMode"}, {{"Name", 5}}, WriteKind::Plain},
        {"a mode the game has not", {"Player", "me", "EasyMode"}, kModeRecord, WriteKind::Plain},
        {"a mode record as a number", {"Player", "me", "NoTimeLimitMode"}, 3, WriteKind::Plain},
        {"a boost as text", {"Player", "me", "HintInAppStatus"}, "yes", WriteKind::Plain},
        {"a board entry's score as text", {"LeaderBoard", "LimitedMovesMode", "me", "Score"}, "1", WriteKind::Plain},
        {"a board entry as a number", {"LeaderBoard", "LimitedMovesMode", "me"}, 1, WriteKind::Plain},
        {"a player's entry under another player's node", {"LeaderBoard", "them", "me"}, kBoardEntry, WriteKind::Plain},
        {"the whole-game node with a stranger's field", {"LeaderBoard", "me", "Name"}, 1, WriteKind::Plain},
        {"a mode's list by a player named like it",
         {"LeaderBoard", "NoTimeLimitMode"},
         json::object({{"x", kBoardEntry}}),
         WriteKind::Plain,
         "NoTimeLimitMode"},
        {"a sign-in name as a number", {"Leaderboards", "LeaderBoard", "me", "Name"}, 1, WriteKind::Plain},
        {"a leader without an e-mail", {"Leaders"}, json::parse(R"([{"score": 1}])"), WriteKind::CompareAndSet},
        {"a leader's score as text",
         {"Leaders"},
         json::parse(R"([{"score": "1", "email": "a@example.org"}])"),
         WriteKind::CompareAndSet},
        {"a leader with a field more",
         {"Leaders"},
         json::parse(R"([{"score": 1, "email": "a@example.org", "admin": true}])"),
         WriteKind::CompareAndSet},
        {"a leader as a number", {"Leaders"}, json::parse("[5]"), WriteKind::CompareAndSet},
        {"one leader's e-mail removed", {"Leaders", "0", "email"}, nullptr, WriteKind::CompareAndSet},
        {"the leaders removed", {"Leaders"}, nullptr, WriteKind::CompareAndSet},
        {"the leaders as a number", {"Leaders"}, 5, WriteKind::CompareAndSet},
        {"a worse daily score over a better one",
         {"Daily", "2026-12-25", "TimeChallenge", "me", "score"},
         8,
         WriteKind::CompareAndSet},
        {"a worse daily entry over a better one",
         {"Daily", "2026-12-25", "TimeChallenge", "me"},
         json{{"score", 8}, {"moves", 10}, {"seconds", 5}, {"name", "Me"}, {"picture", ""}},
         WriteKind::Plain},
        {"the same daily score in more moves",
         {"Daily", "2026-12-25", "TimeChallenge", "me"},
         json{{"score", 64}, {"moves", 21}, {"seconds", 5}, {"name", "Me"}, {"picture", ""}},
         WriteKind::Plain},
        {"the same daily score and moves in more seconds",
         {"Daily", "2026-12-25", "TimeChallenge", "me", "seconds"},
         31.75,
         WriteKind::CompareAndSet},
        {"a lower daily score in fewer moves and seconds",
         {"Daily", "2026-12-25", "TimeChallenge", "me"},
         json{{"score", 32}, {"moves", 2}, {"seconds", 1}, {"name", "Me"}, {"picture", ""}},
         WriteKind::Plain},
        {"a daily entry removed", {"Daily", "2026-12-25", "TimeChallenge", "me"}, nullptr, WriteKind::Plain},
        {"a daily entry of a mode the game has not",
         {"Daily", "2026-12-25", "EasyMode", "me"},
         kDailyEntry,
         WriteKind::Plain},
        {"a daily entry without its seconds",
         {"Daily", "2026-12-26", "NoTimeLimit", "me"},
         json{{"score", 8}, {"moves", 10}, {"name", "Me"}, {"picture", ""}},
         WriteKind::Plain},
        {"a daily score as text",
         {"Daily", "2026-12-26", "NoTimeLimit", "me"},
         json{{"score", "8"}, {"moves", 10}, {"seconds", 5}, {"name", "Me"}, {"picture", ""}},
         WriteKind::Plain},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A refusal is all that is checked, not which rule caused it, so each case should be wrong
        // in one respect only.
        EXPECT_FALSE(writes(c.path, c.value, Viewer{c.uid}, c.kind));
    }
}

TEST(ShippedRules, AcceptsTheLeadersAsTheGameStoresThem) {
    // The same leaders as an object with number keys, and with a gap between 0 and 3: the places
    // need not follow one another.
    const json asRecords = json::parse(R"({"0": {"score": 90, "email": "b@example.org"},
                                           "3": {"score": 10, "email": "c@example.org"}})");
    EXPECT_TRUE(writes({"Leaders"}, asRecords, Viewer{"me"}, WriteKind::CompareAndSet));
    // One leader may be removed whole because the other stays and is complete. Removing only the
    // e-mail of a leader, or the entire list, is among the refused shapes above.
    EXPECT_TRUE(writes({"Leaders", "0"}, nullptr, Viewer{"me"}, WriteKind::CompareAndSet));
    // Index 2 is the first free place after the two stored leaders. The removal asked about just
    // before has no effect here, as each call starts from the stored tree again.
    EXPECT_TRUE(writes({"Leaders", "2"}, json{{"score", 5}, {"email", "d@example.org"}}, Viewer{"me"},
                       WriteKind::CompareAndSet));
}

}  // namespace
