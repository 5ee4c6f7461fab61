/*
 * Collects the mode records that a batch of changes touches, then holds the score of each against
 * the highest one its board can give. The records go into a set, so several changes to one record
 * lead to a single check. Values come from newDataAt, which shows the tree after the write, and
 * the batch itself only tells whether the level is written too. The first score above its ceiling
 * ends the check with a message.
 */
#include "server/tree/ScoreCeilings.h"

#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "engine/Log.h"
#include "platform/play/Levels.h"

namespace server::tree {

using platform::TreePath;
using platform::TreeValue;

namespace {

bool isMode(const std::string& node) {
    return node == "NoTimeLimitMode" || node == "TimeLimitMode" || node == "LimitedMovesMode";
}

bool isRecord(const TreePath& path) {
    return path.size() == 3 &&
           ((path[0] == "Player" && isMode(path[2])) || (path[0] == "LeaderBoard" && isMode(path[1])));
}

// The records a change at `path` of `value` writes in.
void recordsOf(const TreePath& path, const TreeValue& value, std::set<TreePath>& records) {
    // A change at a record or deeper is cut back to its first three keys:
    // Player/u/TimeLimitMode/Score gives Player/u/TimeLimitMode. This also ends the recursion
    // below at depth three.
    if (path.size() >= 3) {
        TreePath record(path.begin(), path.begin() + 3);
        if (isRecord(record)) records.insert(std::move(record));
        return;
    }
    if (path.size() == 1 && path[0] != "Player" && path[0] != "LeaderBoard") return;
    // Above the records, a value without children, such as a plain number, brings no record to
    // check.
    if (!value.isRecord()) return;
    for (const auto& [key, child] : value.children()) {
        TreePath below = path;
        below.push_back(key);
        recordsOf(below, child, records);
    }
}

TreePath fieldOf(const TreePath& record, const char* field) {
    TreePath path = record;
    path.push_back(field);
    return path;
}

}  // namespace

std::optional<std::string> scoreAboveCeiling(const TreePath& base,
                                             const std::vector<std::pair<TreePath, TreeValue>>& changes,
                                             const ValueAt& newDataAt) {
    std::set<TreePath> records;
    std::vector<TreePath> written;
    for (const auto& [relative, value] : changes) {
        TreePath path = base;
        path.insert(path.end(), relative.begin(), relative.end());
        recordsOf(path, value, records);
        written.push_back(std::move(path));
    }
    for (const TreePath& record : records) {
        const TreeValue score = newDataAt(fieldOf(record, "Score"));
        if (!score.isNumber()) continue;  // the rules judge the shape
        const double points = score.isInteger() ? static_cast<double>(score.integerValue()) : score.doubleValue();
        const TreePath levelField = fieldOf(record, "Level");
        const bool levelWritten = std::any_of(written.begin(), written.end(), [&](const TreePath& path) {
            return platform::treePathsOverlap(path, levelField);
        });
        // A level that is absent or does not read as an integer counts as 0.
        const int held = static_cast<int>(newDataAt(levelField).toInt64().value_or(0));
        // With 7 held, a score written alone is checked against level 8, and one written with its
        // level against 7. The clamp keeps the level on an existing board: no level gives 1, and
        // the last level has no next one.
        const int level = std::clamp(levelWritten ? held : held + 1, 1, static_cast<int>(play::kLevelBoards.size()));
        const int ceiling = play::highestScore(play::levelBoard(level)->pairs());
        if (points > ceiling)
            return fmt::format("the score {} at {} is more than the {} the board of level {} can give", points,
                               engine::quote(platform::toSlashPath(record)), ceiling, level);
    }
    return std::nullopt;
}

}  // namespace server::tree
