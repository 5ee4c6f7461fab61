#pragma once
// A merging update: several nodes below one base changed in one step, each either replaced
// by a value or joined with what the node holds by a rule. The server resolves it inside the
// commit, the embedded store under its lock, and the networked client over what it knows, all
// with resolveTreeMerge, so a player's progress comes out the same whatever order, delay or
// repetition its updates arrive in.
//
// Rules, and what they suit:
// - highest: the greater number (a level reached, a boost that stays bought: 1 over 0).
// - stars:   a star string joined place by place, each place the higher mark ('|' is below
//            every digit), so a level marked on one device is never unmarked by another.
// - better:  a record that replaces the stored one only when it ranks as good or better by
//            the fields named (a "-" first: the lower is better), compared in turn.
// - sameAs:  the value another node of the same update has once the update is made, so a
//            leaderboard entry takes the merged fields of the player's record in that commit.
// A change without a rule replaces the node, in the order the commits come: the latest wins.
//
// On the wire (the body of a PATCH): {"a/b": value, "c": {".merge": "highest", ".value": 3},
// "d": {".merge": "sameAs", ".from": "a/b"}, "e": {".merge": "better", ".value": {...},
// ".by": ["score", "-moves"]}}. Keys starting with "." are never tree keys, so a record that
// names ".merge" is always a merge. Any thread.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/tree/TreePath.h"
#include "platform/tree/TreeValue.h"

namespace platform {

enum class TreeMergeRule { Replace, Highest, Stars, Better, SameAs };

struct TreeMergeChange {
    TreePath path;  // below the update's base
    TreeMergeRule rule = TreeMergeRule::Replace;
    TreeValue value;              // every rule but sameAs
    TreePath from;                // sameAs: below the update's base
    std::vector<std::string> by;  // better: the fields, most important first
    friend bool operator==(const TreeMergeChange&, const TreeMergeChange&) = default;
};

using TreeMergeUpdate = std::vector<TreeMergeChange>;
using TreeWrites = std::vector<std::pair<TreePath, TreeValue>>;
/// The stored value at an absolute path.
using TreeValueReader = std::function<TreeValue(const TreePath&)>;

/// Whether a PATCH value names a merge ({".merge": ...}).
bool isTreeMergeJson(const nlohmann::json& json);
/// The change a PATCH value names at `path` (a plain value or a merge); the reason when it
/// cannot be one. `from` keys are checked like any path's.
std::variant<TreeMergeChange, std::string> treeMergeChangeFromJson(TreePath path, const nlohmann::json& json);
/// The PATCH value of one change.
nlohmann::json treeMergeChangeJson(const TreeMergeChange& change);
/// The whole PATCH body.
nlohmann::json treeMergeUpdateJson(const TreeMergeUpdate& update);
/// The update a PATCH body (as treeMergeUpdateJson writes it) holds; the reason when not.
std::variant<TreeMergeUpdate, std::string> treeMergeUpdateFromJson(const nlohmann::json& body);

/// The rule's join of the stored value and the change's value.
TreeValue joinTreeValues(const TreeMergeChange& change, const TreeValue& stored);

/// The plain writes (absolute paths) the update comes to on the tree `stored` reads: every
/// rule but sameAs against the stored values, then each sameAs from the result. A write that
/// would leave its node as it is drops out, so an update that changes nothing writes nothing.
TreeWrites resolveTreeMerge(const TreePath& base, const TreeMergeUpdate& update, const TreeValueReader& stored);

/// Every path the update may write, absolute.
std::vector<TreePath> treeMergePaths(const TreePath& base, const TreeMergeUpdate& update);

}  // namespace platform
