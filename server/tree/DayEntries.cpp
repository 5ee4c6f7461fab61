/*
 * Checks daily entries in a write by replaying their presses on that day's board, and puts the
 * computed score, moves and seconds in place of the claimed ones. scoreDayEntries turns each
 * change into an absolute path and settles which depths and merge rules are allowed; scoreWithin
 * then descends to the entries, and scoredEntry judges each one. An empty result means the body
 * may go on, rewritten in place; a text is the reason for refusal, and changes handled before it
 * may already be rewritten.
 */
#include "server/tree/DayEntries.h"

#include <cmath>
#include <variant>

#include <fmt/format.h>

#include "engine/Log.h"
#include "platform/play/DailyBoard.h"
#include "platform/play/PressLog.h"

namespace server::tree {

using platform::TreePath;
using platform::TreeValue;

namespace {

// Daily / date / mode / uid.
constexpr std::size_t kEntryDepth = 4;

// The empty path counts because a write at the root can carry "Daily" inside its value; testing it
// first also keeps front() off an empty vector.
bool inDays(const TreePath& path) { return path.empty() || path.front() == "Daily"; }

std::optional<double> numberOf(const TreeValue& value) {
    if (value.isInteger()) return static_cast<double>(value.integerValue());
    if (value.isDouble()) return value.doubleValue();
    return std::nullopt;
}

std::string placeOf(const TreePath& path) { return engine::quote(platform::toSlashPath(path)); }

// The entry at `path` with the server's figures, or why it cannot be a win.
std::variant<TreeValue, std::string> scoredEntry(const TreePath& path, const TreeValue& entry) {
    // A delete or a value of another shape is the rules' to judge; an unknown mode too.
    if (!entry.isRecord()) return entry;
    // These indexes hold because scoreWithin calls here only at depth 4: Daily, date, mode, uid.
    const std::string& date = path[1];
    const std::string& mode = path[2];
    const play::DailyBoard day(date, mode);
    const auto budget = play::budgetOf(mode, day.level());
    if (!budget) return entry;
    const TreeValue& pressText = entry.child("presses");
    if (!pressText.isText())
        return fmt::format("the day's entry at {} carries no presses (\"TILE@MS ...\"), so its win cannot be checked",
                           placeOf(path));
    auto presses = play::pressesFromText(pressText.text());
    if (auto* why = std::get_if<std::string>(&presses))
        return fmt::format("the day's entry at {} has presses that cannot be read: {}", placeOf(path), *why);
    auto judged = play::judgeWin(day.levelDeal(), std::get<std::vector<play::TimedPress>>(presses), *budget);
    if (auto* why = std::get_if<std::string>(&judged))
        return fmt::format("the day's entry at {} is no win of that day's board: {}", placeOf(path), *why);
    const auto& won = std::get<play::WonBoard>(judged);
    // The figures an entry claims are its presses' own: the game writes them from the same rules.
    const TreeValue& score = entry.child("score");
    const TreeValue& moves = entry.child("moves");
    const TreeValue& seconds = entry.child("seconds");
    // A missing or non-numeric figure gives nullopt and so fails the match. Seconds may differ by
    // half a millisecond: against 12.345, a claim of 12.3454 passes and 12.3456 does not.
    const bool claimsItsOwn = numberOf(score) == won.score && numberOf(moves) == won.moves && numberOf(seconds) &&
                              std::abs(*numberOf(seconds) - won.seconds) <= 0.0005;
    if (!claimsItsOwn)
        return fmt::format(
            "the day's entry at {} claims a score of {}, {} moves and {} seconds; its presses come to {}, {} and {}",
            placeOf(path), score.toJson().dump(), moves.toJson().dump(), seconds.toJson().dump(), won.score, won.moves,
            won.seconds);
    TreeValue::Children fields = entry.children();
    // Even a seconds claim within the tolerance is replaced by the computed figure; the entry's
    // other fields stay as sent.
    fields["score"] = won.score;
    fields["moves"] = won.moves;
    fields["seconds"] = won.seconds;
    return TreeValue::record(std::move(fields));
}

// Every entry within `value`, written at `path` at or above the entries' depth.
std::optional<std::string> scoreWithin(const TreePath& path, TreeValue& value) {
    if (path.size() == kEntryDepth) {
        auto scored = scoredEntry(path, value);
        if (auto* why = std::get_if<std::string>(&scored)) return *why;
        value = std::get<TreeValue>(std::move(scored));
        return std::nullopt;
    }
    if (!value.isRecord()) return std::nullopt;
    TreeValue::Children children = value.children();
    for (auto& [key, child] : children) {
        TreePath below = path;
        below.push_back(key);
        // This matters only for a write at the root, where sibling keys of "Daily" pass through
        // untouched.
        if (!inDays(below)) continue;
        if (auto why = scoreWithin(below, child)) return why;
    }
    // The children were changed in a copy, so value changes only once all of them have passed.
    value = TreeValue::record(std::move(children));
    return std::nullopt;
}

}  // namespace

std::optional<std::string> scoreDayEntries(const TreePath& base, WriteBody& body) {
    for (std::size_t i = 0; i < body.changes.size(); ++i) {
        auto& [relative, value] = body.changes[i];
        TreePath path = base;
        path.insert(path.end(), relative.begin(), relative.end());
        if (!inDays(path)) continue;
        // A write to Daily/date/mode/uid/score, five segments deep, would change a figure with no
        // presses beside it to check.
        if (path.size() > kEntryDepth)
            return fmt::format("a day's entry is written whole, with its presses: {} is inside one", placeOf(path));
        platform::TreeMergeChange* merge = i < body.merge.size() ? &body.merge[i] : nullptr;
        using Rule = platform::TreeMergeRule;
        // Better is accepted only on one whole entry; higher up, the value would hold many
        // entries.
        if (merge && merge->rule != Rule::Replace && !(merge->rule == Rule::Better && path.size() == kEntryDepth))
            return fmt::format("a day's entry is replaced or kept by the better of two, never merged otherwise: {}",
                               placeOf(path));
        if (auto why = scoreWithin(path, value)) return why;
        // The merge change carries its own value, which would otherwise keep the figures as
        // claimed.
        if (merge) merge->value = value;
    }
    return std::nullopt;
}

}  // namespace server::tree
