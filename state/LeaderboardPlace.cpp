/*
 * Describes the two kinds of leaderboard as data, so that one set of methods can locate, name and
 * rank either. The factories fill in the path and field names; the other methods work from these
 * alone. A day's board is recognised by its path, three nodes starting with "Daily", so a change
 * to that shape must be made in ofDay and date together.
 */
#include "state/LeaderboardPlace.h"

#include <optional>

#include "engine/English.h"
#include "state/GameMode.h"

namespace {

std::optional<double> numberAt(const platform::TreeValue& entry, const std::string& field) {
    const platform::TreeValue& value = entry.child(field);
    if (value.isInteger()) return static_cast<double>(value.integerValue());
    if (value.isDouble()) return value.doubleValue();
    return std::nullopt;
}

// -1 when `a` ranks above `b` on this field, 1 when below, 0 when they are level.
int compareNumbers(std::optional<double> a, std::optional<double> b, bool higherFirst) {
    // With higherFirst, scores 90 and 70 give -1; without it, 12 moves against 15 also give -1.
    if (a && b && *a != *b) return (*a > *b) == higherFirst ? -1 : 1;
    // A missing number loses whichever direction is asked for, so an entry without moves does not
    // win a tie as if it had zero.
    if (a.has_value() != b.has_value()) return a ? -1 : 1;
    return 0;
}

}  // namespace

LeaderboardPlace LeaderboardPlace::ofMode(const GameMode& mode) {
    return {
        {"LeaderBoard", std::string(mode.treeNode)}, "Score", "Name", "Level", engine::english("Level"), "PicUrl", {}};
}

LeaderboardPlace LeaderboardPlace::ofDay(const std::string& date, const GameMode& mode) {
    return {{"Daily", date, std::string(mode.name)},
            "score",
            "name",
            "moves",
            engine::english("Moves"),
            "picture",
            {"moves", "seconds"}};
}

std::string LeaderboardPlace::date() const { return path.size() == 3 && path.front() == "Daily" ? path[1] : ""; }

const GameMode* LeaderboardPlace::dayMode() const { return date().empty() ? nullptr : gameModeNamed(path.back()); }

std::string LeaderboardPlace::key() const {
    // A mode leaderboard keeps the name it has always been known by: its mode's node.
    if (path.size() == 2 && path.front() == "LeaderBoard") return path.back();
    // A day's key looks like "Daily/2024-02-05/NoTimeLimit".
    std::string joined;
    for (const auto& node : path) joined += (joined.empty() ? "" : "/") + node;
    return joined;
}

platform::TreeRef LeaderboardPlace::under(platform::TreeRef root) const {
    for (const auto& node : path) root = root.child(node);
    return root;
}

bool LeaderboardPlace::ranksAbove(const platform::TreeValue& a, const platform::TreeValue& b) const {
    if (const int byScore = compareNumbers(numberAt(a, scoreField), numberAt(b, scoreField), true); byScore != 0)
        return byScore < 0;
    for (const auto& field : tieFields) {
        if (const int byField = compareNumbers(numberAt(a, field), numberAt(b, field), false); byField != 0)
            return byField < 0;
    }
    // Entries level on every field rank above each other in neither direction, as a sort
    // comparator requires.
    return false;
}
