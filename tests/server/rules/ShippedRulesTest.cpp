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

// The tests ask the server's own rules file whether a viewer may read or write a place, against a
// made-up tree of two players. writes() builds the tree before and after a change and puts both to
// the rules; answers() condenses a read and three kinds of write into four letters. Nothing is
// really stored, so no case affects another. The file is loaded once, on the first call, and the
// parsed rules are then shared; if loading throws, the next call tries again.
const Rules& shippedRules() {
    static const Rules rules = Rules::load(LUMAPIP_SOURCE_DIR "/server/rules.json");
    return rules;
}

// The values the game writes, as it writes them.
const json kModeRecord = json::parse(R"({"Email": "me@example.org", "StarStatus": "1|||||||||", "Name": "Me",
    "Level": 1, "Score": 120, "HintInAppStatus": 0, "TimeInAppStatus": 0, "MovesInAppStatus": 0})");
// Carries no e-mail, unlike the mode record above: the table of places below lets other signed-in
// players read this board.
const json kBoardEntry = json::parse(R"({"Name": "Me", "PicUrl": "http://127.0.0.1/me.png", "Level": 1, "Rank": 0,
    "Score": 120})");
// The yardstick for the daily cases: 64 points, 20 moves, 31.5 seconds. Later values sit just to
// either side of it, such as 19 or 21 moves and 31.25 or 31.75 seconds, so changing a number here
// can turn those cases round.
const json kDailyEntry = json::parse(R"({"score": 64, "moves": 20, "seconds": 31.5, "presses": "0@0", "name": "Me",
    "picture": "http://127.0.0.1/me.png"})");
// A full list of five: each entry names its player by uid, as the game writes it.
const json kLeaders = json::parse(R"([{"score": 300, "email": "a"}, {"score": 120, "email": "me"},
    {"score": 80, "email": "b"}, {"score": 50, "email": "c"}, {"score": 40, "email": "d"}])");

/// The tree before each write: both players have played once.
json storedTree() {
    // Starts as null and becomes an object at the first key. LeaderBoard holds mode names and
    // player uids side by side, which some cases below play on. Of the days, only 2026-12-25 has
    // entries, so a write to 2026-12-26 meets no earlier score.
    json tree;
    for (const char* uid : {"me", "them"}) {
        tree["Player"][uid]["NoTimeLimitMode"] = kModeRecord;
        tree["LeaderBoard"]["NoTimeLimitMode"][uid] = kBoardEntry;
        tree["LeaderBoard"][uid] = {{"Level", 1}, {"Score", 120}};
        tree["Leaderboards"]["LeaderBoard"][uid] = {{"Name", "Me"}, {"Email", "me@example.org"}};
        tree["Daily"]["2026-12-25"]["TimeChallenge"][uid] = kDailyEntry;
    }
    // Kept as a list; jsonWith() turns it into a record keyed "0", "1" and so on once a child of
    // it is written.
    tree["Leaders"] = kLeaders;
    return tree;
}

bool writes(const TreePath& path, const json& value, const Viewer& viewer, WriteKind kind) {
    // The rules see two whole trees, so a write to a single field is judged with the rest of its
    // record around it. jsonWith() works on its own copy, which leaves `stored` as the state
    // before the write; a null value deletes the place.
    const json stored = storedTree();
    return shippedRules().allowsWrite(path, viewer, testsupport::valuesOf(stored),
                                      testsupport::valuesOf(testsupport::jsonWith(stored, path, value)), kind);
}

/// "rwuc" with a '-' for each refused: read, write the value, update one child (a multi-path
/// update asks for each changed path), compare-and-set the value.
std::string answers(const TreePath& path, const json& value, const TreePath& updated, const json& update,
                    const Viewer& viewer) {
    // Each letter has a fixed position and is asked against a fresh tree, so an allowed write does
    // not influence the next question. "rw-c" means that everything but the update of a single
    // child is allowed.
    std::string result = "----";
    if (shippedRules().allowsRead(path, viewer, testsupport::valuesOf(storedTree()))) result[0] = 'r';
    if (writes(path, value, viewer, WriteKind::Plain)) result[1] = 'w';
    if (writes(updated, update, viewer, WriteKind::Plain)) result[2] = 'u';
    // The same path and value as for 'w', so a difference between the two letters comes from the
    // kind of write alone.
    if (writes(path, value, viewer, WriteKind::CompareAndSet)) result[3] = 'c';
    return result;
}

TEST(ShippedRules, EachPlaceOfTheGamesTreeByViewerAndKindOfWrite) {
    struct Place {
        TreePath path;
        json value;
        // The path and value of the 'u' question, normally a child of `path`; it is asked as a
        // plain write of its own.
        TreePath updated;
        json update;
        // The three expected answers, in the form answers() gives, for the same place seen by
        // three viewers.
        const char* signedOut;
        const char* owner;
        const char* otherPlayer;
    };
    // The owner is "me" and the other player "them". For Leaders both get "r--c": the list can be
    // read and compare-and-set, but a plain write is refused, even to the score in entry 1, which
    // is me's own. For the unplayed day the owner gets "rw-c", because writing `seconds` alone
    // would create an entry with no other fields.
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
        // A player's e-mail is theirs alone; their name is everyone's.
        {{"Leaderboards", "LeaderBoard", "me"},
         json{{"Name", "Me"}, {"Email", "me@example.org"}},
         {"Leaderboards", "LeaderBoard", "me", "Name"},
         "New name",
         "----",
         "rwuc",
         "----"},
        {{"Leaderboards", "LeaderBoard", "me", "Email"},
         "new@example.org",
         {"Leaderboards", "LeaderBoard", "me", "Email"},
         "new@example.org",
         "----",
         "rwuc",
         "----"},
        {{"Leaderboards", "LeaderBoard", "me", "Name"},
         "New name",
         {"Leaderboards", "LeaderBoard", "me", "Name"},
         "New name",
         "----",
         "rwuc",
         "r---"},
        {{"Leaderboards", "LeaderBoard"},
         json::object(),
         {"Leaderboards", "LeaderBoard", "x"},
         1,
         "----",
         "----",
         "----"},
        {{"Leaderboards"}, json::object(), {"Leaderboards", "x"}, 1, "----", "----", "----"},
        // The five best are shared: every signed-in player may compare-and-set them (which
        // entries they may change is the next test's).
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
         json{{"score", 64}, {"moves", 18}, {"seconds", 40}, {"presses", "0@0"}, {"name", "Me"}, {"picture", ""}},
         {"Daily", "2026-12-25", "TimeChallenge", "me", "moves"},
         19,
         "----",
         "rwuc",
         "r---"},
        {{"Daily", "2026-12-25", "TimeChallenge", "me"},
         json{{"score", 64}, {"moves", 20}, {"seconds", 30}, {"presses", "0@0"}, {"name", "Me"}, {"picture", ""}},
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
        SCOPED_TRACE(testing::PrintToString(c.path));
        EXPECT_EQ(answers(c.path, c.value, c.updated, c.update, Viewer{}), c.signedOut) << "signed out";
        EXPECT_EQ(answers(c.path, c.value, c.updated, c.update, Viewer{"me"}), c.owner) << "the owner";
        // "them" has stored entries of the same kinds, so a refusal here comes from the path
        // naming someone else, not from a player the tree does not know.
        EXPECT_EQ(answers(c.path, c.value, c.updated, c.update, Viewer{"them"}), c.otherPlayer) << "another player";
    }
}

TEST(ShippedRules, RefusesValuesOfTheWrongShapeFromTheOwner) {
    // Takes the record by value, so the shared constants stay as they are; the added field is the
    // one difference from a value of the right shape.
    auto withChild = [](json record, const char* key) {
        record[key] = 1;
        return record;
    };
    struct Shape {
        const char* what;
        TreePath path;
        json value;
        // The leaders' cases use CompareAndSet, since a plain write to that list is refused
        // whatever its value and would prove nothing about the shape.
        WriteKind kind;
        // One case replaces it with "NoTimeLimitMode". For a player with that uid,
        // LeaderBoard/NoTimeLimitMode looks like their own whole-game node, but it is a mode's
        // list and must stay closed to them.
        std::string uid = "me";
    };
    // Daily entries are compared by score, then moves, then seconds. Against the stored 64, 20 and
    // 31.5, an entry of 64 points in 21 moves is refused although it took 5 seconds, and one of 32
    // points is refused in spite of its 2 moves. Shape faults in whole daily entries are tried on
    // 2026-12-26, where there is no earlier entry to lose against.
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
        {"a mode record with a child the game has not",
         {"Player", "me", "NoTimeLimitMode", "Admin"},
         true,
         WriteKind::Plain},
        {"a board entry with a child the game has not",
         {"LeaderBoard", "NoTimeLimitMode", "me"},
         withChild(kBoardEntry, "Extra"),
         WriteKind::Plain},
        {"a sign-in entry with a child the game has not",
         {"Leaderboards", "LeaderBoard", "me", "Phone"},
         "555",
         WriteKind::Plain},
        {"a day's entry with a child the game has not",
         {"Daily", "2026-12-26", "NoTimeLimit", "me"},
         withChild(kDailyEntry, "bonus"),
         WriteKind::Plain},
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
         json{{"score", 8}, {"moves", 10}, {"seconds", 5}, {"presses", "0@0"}, {"name", "Me"}, {"picture", ""}},
         WriteKind::Plain},
        {"the same daily score in more moves",
         {"Daily", "2026-12-25", "TimeChallenge", "me"},
         json{{"score", 64}, {"moves", 21}, {"seconds", 5}, {"presses", "0@0"}, {"name", "Me"}, {"picture", ""}},
         WriteKind::Plain},
        {"the same daily score and moves in more seconds",
         {"Daily", "2026-12-25", "TimeChallenge", "me", "seconds"},
         31.75,
         WriteKind::CompareAndSet},
        {"a lower daily score in fewer moves and seconds",
         {"Daily", "2026-12-25", "TimeChallenge", "me"},
         json{{"score", 32}, {"moves", 2}, {"seconds", 1}, {"presses", "0@0"}, {"name", "Me"}, {"picture", ""}},
         WriteKind::Plain},
        {"a daily entry removed", {"Daily", "2026-12-25", "TimeChallenge", "me"}, nullptr, WriteKind::Plain},
        {"a daily entry of a mode the game has not",
         {"Daily", "2026-12-25", "EasyMode", "me"},
         kDailyEntry,
         WriteKind::Plain},
        {"a daily entry without its seconds",
         {"Daily", "2026-12-26", "NoTimeLimit", "me"},
         json{{"score", 8}, {"moves", 10}, {"presses", "0@0"}, {"name", "Me"}, {"picture", ""}},
         WriteKind::Plain},
        {"a daily entry without its presses, as an older game writes it",
         {"Daily", "2026-12-26", "NoTimeLimit", "me"},
         json{{"score", 8}, {"moves", 10}, {"seconds", 5}, {"name", "Me"}, {"picture", ""}},
         WriteKind::Plain},
        {"a daily score as text",
         {"Daily", "2026-12-26", "NoTimeLimit", "me"},
         json{{"score", "8"}, {"moves", 10}, {"seconds", 5}, {"presses", "0@0"}, {"name", "Me"}, {"picture", ""}},
         WriteKind::Plain},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(writes(c.path, c.value, Viewer{c.uid}, c.kind));
    }
}

// The five best against a full list: a player changes only an entry that names them, or puts
// theirs in the lowest entry's place with a score at least as high, as the game's transaction
// does; nothing else of anyone else's changes, and the list never holds more than five.
TEST(ShippedRules, APlayerChangesOnlyTheirOwnLeadersEntry) {
    // Swaps one entry in a copy of the full list. `place` must be below 5, as the list is not
    // extended here.
    auto with = [](std::size_t place, const json& entry) {
        json list = kLeaders;
        list[place] = entry;
        return list;
    };
    // Builds a record rather than erasing from the list, because erasing would move the later
    // entries up. without(2) keeps the keys "0", "1", "3" and "4", so the rules see a gap at 2 and
    // the other entries unchanged in their places.
    auto without = [](std::size_t place) {
        json list = json::object();
        for (std::size_t i = 0; i < kLeaders.size(); ++i)
            if (i != place) list[std::to_string(i)] = kLeaders[i];
        return list;
    };
    json six = json::object();
    for (std::size_t i = 0; i < kLeaders.size(); ++i) six[std::to_string(i)] = kLeaders[i];
    // 500 beats every score in the list, so this entry cannot be refused for being too low.
    six["5"] = {{"score", 500}, {"email", "me"}};
    struct Change {
        const char* what;
        json leaders;
        bool allowed;
    };
    // In the stored list, me is entry 1 with 120, and the lowest is entry 4, d with 40. A score of
    // 45 or 40 may take place 4, but 30 may not; 60 may not take place 3 although c has only 50
    // there. An own entry may also fall to 20, below the last one, so the rules do not insist on a
    // sorted list.
    const Change cases[] = {
        {"the list as it is", kLeaders, true},
        {"the lowest displaced by a higher own score", with(4, {{"score", 45}, {"email", "me"}}), true},
        {"the lowest displaced by an equal own score", with(4, {{"score", 40}, {"email", "me"}}), true},
        {"the own entry raised", with(1, {{"score", 130}, {"email", "me"}}), true},
        {"the own entry lowered", with(1, {{"score", 20}, {"email", "me"}}), true},
        {"the lowest displaced by a lower own score", with(4, {{"score", 30}, {"email", "me"}}), false},
        {"an entry above the lowest displaced", with(3, {{"score", 60}, {"email", "me"}}), false},
        {"the best taken over at its own score", with(0, {{"score", 300}, {"email", "me"}}), false},
        {"another's score lowered", with(0, {{"score", 10}, {"email", "a"}}), false},
        {"another's score raised", with(3, {{"score", 900}, {"email", "c"}}), false},
        {"an entry given to another player", with(4, {{"score", 45}, {"email", "them"}}), false},
        {"the own entry given to another player", with(1, {{"score", 120}, {"email", "them"}}), false},
        {"an entry removed", without(2), false},
        {"a sixth entry", six, false},
        {"a score past the largest", with(4, {{"score", 1e308}, {"email", "me"}}), false},
        {"a negative score", with(1, {{"score", -5}, {"email", "me"}}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The kind must be CompareAndSet: as a plain write, even the unchanged list would be
        // refused.
        EXPECT_EQ(writes({"Leaders"}, c.leaders, Viewer{"me"}, WriteKind::CompareAndSet), c.allowed);
    }
}

// The numbers of the modes' records and entries, and of a day's entry, stay within what a board
// can give: a level of the ten, a score no larger than the largest int the board's doubling
// stops at, no negative counts.
TEST(ShippedRules, RefusesNumbersNoBoardCanGive) {
    auto daily = [](const char* field, const json& value) {
        json entry = kDailyEntry;
        entry["score"] = 1000;  // better than the kept one, so only the number decides
        // Set after the score, so daily("score", 1e308) replaces the 1000, while daily("moves",
        // -1) keeps it and differs from a good entry in its moves alone.
        entry[field] = value;
        return entry;
    };
    struct Number {
        TreePath path;
        json value;
        bool allowed;
    };
    // The bounds are tried from both sides where it matters: level 10 passes and 11 does not, and
    // a score may be 0 or 2147483647, the largest 32-bit int, but not -2. 1e308 is still a finite
    // double, so it has to be caught by an upper bound and not as an infinity.
    const Number cases[] = {
        {{"Player", "me", "NoTimeLimitMode", "Score"}, 2147483647, true},
        {{"Player", "me", "NoTimeLimitMode", "Score"}, 1e308, false},
        {{"Player", "me", "NoTimeLimitMode", "Score"}, -2, false},
        {{"Player", "me", "NoTimeLimitMode", "Level"}, 10, true},
        {{"Player", "me", "NoTimeLimitMode", "Level"}, 11, false},
        {{"LeaderBoard", "TimeLimitMode", "me", "Score"}, 0, true},
        {{"LeaderBoard", "TimeLimitMode", "me", "Score"}, 1e308, false},
        {{"LeaderBoard", "TimeLimitMode", "me", "Level"}, -1, false},
        {{"LeaderBoard", "me", "Score"}, 1e308, false},
        {{"LeaderBoard", "me", "Level"}, 12, false},
        {{"Daily", "2026-12-26", "NoTimeLimit", "me"}, daily("score", 2147483647), true},
        {{"Daily", "2026-12-26", "NoTimeLimit", "me"}, daily("score", 1e308), false},
        {{"Daily", "2026-12-26", "NoTimeLimit", "me"}, daily("moves", -1), false},
        {{"Daily", "2026-12-26", "NoTimeLimit", "me"}, daily("seconds", 1e12), false},
    };
    for (const auto& c : cases) {
        // The value is part of the trace because several cases share one path.
        SCOPED_TRACE(testing::PrintToString(c.path) + " " + c.value.dump());
        EXPECT_EQ(writes(c.path, c.value, Viewer{"me"}, WriteKind::Plain), c.allowed);
    }
}

}  // namespace
