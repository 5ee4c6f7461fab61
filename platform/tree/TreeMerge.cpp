/*
 * Turns the JSON body of a merging update into typed changes and back, and works out which plain
 * writes those changes come to on a given tree. Parsing checks each change's shape before it is
 * built, so the joining code reads numbers, texts and records without checking the change's own
 * value again. Resolving runs in two passes, first the rules that join with stored values, then
 * the copies that read the first pass's results. Nothing here keeps state: the tree is seen only
 * through the reader the caller passes in.
 */
#include "platform/tree/TreeMerge.h"

#include <algorithm>
#include <span>

#include <nlohmann/json.hpp>

namespace platform {

namespace {

using nlohmann::json;

// Indexed by the numeric value of TreeMergeRule, so the order must follow the enum's declaration.
constexpr const char* kRuleNames[] = {"replace", "highest", "stars", "better", "sameAs"};

std::optional<TreeMergeRule> ruleNamed(const std::string& name) {
    // Starts past "replace": a replacement travels as the bare value, so naming it in .merge is
    // refused like an unknown rule.
    for (std::size_t i = 1; i < std::size(kRuleNames); ++i)
        if (name == kRuleNames[i]) return static_cast<TreeMergeRule>(i);
    return std::nullopt;
}

// A path counts as its own prefix, and the empty path as a prefix of every path. The size test
// comes first because std::equal reads as many keys of `path` as `prefix` has.
bool isPrefix(const TreePath& prefix, const TreePath& path) {
    return prefix.size() <= path.size() && std::equal(prefix.begin(), prefix.end(), path.begin());
}

TreePath joined(const TreePath& base, const TreePath& relative) {
    TreePath path = base;
    path.insert(path.end(), relative.begin(), relative.end());
    return path;
}

// -1, 0 or 1; both numbers.
int compareNumbers(const TreeValue& a, const TreeValue& b) {
    // Integers are compared as integers because doubles cannot tell 2^53 from 2^53 + 1.
    if (a.isInteger() && b.isInteger())
        return a.integerValue() < b.integerValue() ? -1 : a.integerValue() > b.integerValue();
    const double x = a.isInteger() ? static_cast<double>(a.integerValue()) : a.doubleValue();
    const double y = b.isInteger() ? static_cast<double>(b.integerValue()) : b.doubleValue();
    return x < y ? -1 : x > y;
}

// A place of a star string: '|' (not won) below every mark, marks by their digit.
char higherMark(char a, char b) {
    // '|' has a higher character code than the digits, so std::max alone would let "not won" beat
    // a mark.
    if (a == '|') return b;
    if (b == '|') return a;
    return std::max(a, b);
}

// Places past the shorter string's end keep the longer one's marks: "1|3" with "|2" gives "123".
std::string joinedStars(const std::string& a, const std::string& b) {
    std::string result = a.size() >= b.size() ? a : b;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) result[i] = higherMark(a[i], b[i]);
    return result;
}

// Whether `offered` ranks as good as `stored` or better by the fields, in turn.
bool ranksAsGoodOrBetter(const TreeValue& offered, const TreeValue& stored, const std::vector<std::string>& by) {
    // With by = {"score", "-moves"}, an offered 10 and 5 against a stored 10 and 7 ties on score;
    // 5 against 7 compares as -1, the minus turns it to 1, and the offer wins.
    for (const std::string& name : by) {
        const bool lowerIsBetter = !name.empty() && name.front() == '-';
        const std::string field = lowerIsBetter ? name.substr(1) : name;
        const TreeValue& a = offered.child(field);
        const TreeValue& b = stored.child(field);
        // Tested before the stored field, so an offer lacking the number loses even when the
        // stored record lacks it too.
        if (!a.isNumber()) return false;
        if (!b.isNumber()) return true;
        const int order = compareNumbers(a, b) * (lowerIsBetter ? -1 : 1);
        if (order != 0) return order > 0;
    }
    return true;
}

// The value at `at` once the writes are made over what `stored` reads.
TreeValue valueAfter(const TreePath& at, const TreeWrites& writes, const TreeValueReader& stored) {
    // Searched from the back, so the latest write at or above `at` supplies the starting value.
    for (auto it = writes.rbegin(); it != writes.rend(); ++it)
        if (isPrefix(it->first, at)) {
            // For a write at a and a read at a/b, the remaining path is b, looked up inside the
            // written value.
            TreeValue value = it->second.at(std::span(at).subspan(it->first.size()));
            for (const auto& [path, written] : writes)
                if (path.size() > at.size() && isPrefix(at, path))
                    value.setAt(std::span(path).subspan(at.size()), written);
            return value;
        }
    // No write covers `at`, so the stored value is the ground and the writes below it are laid
    // over it.
    TreeValue value = stored(at);
    for (const auto& [path, written] : writes)
        if (isPrefix(at, path)) value.setAt(std::span(path).subspan(at.size()), written);
    return value;
}

}  // namespace

bool isTreeMergeJson(const json& value) { return value.is_object() && value.contains(".merge"); }

std::variant<TreeMergeChange, std::string> treeMergeChangeFromJson(TreePath path, const json& value) {
    TreeMergeChange change;
    change.path = std::move(path);
    std::string problem;
    if (!isTreeMergeJson(value)) {
        auto plain = TreeValue::fromJson(value, &problem);
        if (!plain) return "the value " + problem;
        change.value = std::move(*plain);
        return change;
    }
    const json& name = value[".merge"];
    auto rule = name.is_string() ? ruleNamed(name.get<std::string>()) : std::nullopt;
    if (!rule) return std::string("a merge names no rule it knows (highest, stars, better, sameAs)");
    change.rule = *rule;
    // A misspelt member refuses the change instead of being silently ignored.
    for (const auto& [key, unused] : value.items())
        if (key != ".merge" && key != ".value" && key != ".from" && key != ".by")
            return "a merge holds " + key + ", which no rule takes";
    if (*rule == TreeMergeRule::SameAs) {
        if (!value.contains(".from") || !value[".from"].is_string())
            return std::string("a sameAs merge needs the path it copies in .from");
        auto from = parseSlashPath(value[".from"].get<std::string>(), &problem);
        if (!from || from->empty()) return "a sameAs merge's .from is not a path: " + problem;
        change.from = std::move(*from);
        return change;
    }
    if (!value.contains(".value")) return std::string("a merge needs the value it joins in .value");
    auto joinedValue = TreeValue::fromJson(value[".value"], &problem);
    if (!joinedValue) return "a merge's value " + problem;
    change.value = std::move(*joinedValue);
    // joinTreeValues relies on this: it takes the number or text out of the change's value without
    // testing its type.
    const bool fits = *rule == TreeMergeRule::Highest ? change.value.isNumber()
                      : *rule == TreeMergeRule::Stars ? change.value.isText()
                                                      : change.value.isRecord();
    if (!fits) return std::string("a merge's value does not suit its rule (a number, a text, a record)");
    if (*rule == TreeMergeRule::Better) {
        // An empty list would make every offered record rank as a tie, and so replace the stored
        // one.
        if (!value.contains(".by") || !value[".by"].is_array() || value[".by"].empty())
            return std::string("a better merge needs the fields it ranks by in .by");
        for (const auto& field : value[".by"]) {
            // A lone "-" would leave an empty field name once the sign is taken off.
            if (!field.is_string() || field.get<std::string>().empty() || field.get<std::string>() == "-")
                return std::string("a better merge ranks by field names");
            change.by.push_back(field.get<std::string>());
        }
    }
    return change;
}

json treeMergeChangeJson(const TreeMergeChange& change) {
    if (change.rule == TreeMergeRule::Replace) return change.value.toJson();
    json value = {{".merge", kRuleNames[static_cast<int>(change.rule)]}};
    if (change.rule == TreeMergeRule::SameAs)
        value[".from"] = toSlashPath(change.from);
    else
        value[".value"] = change.value.toJson();
    if (change.rule == TreeMergeRule::Better) value[".by"] = change.by;
    return value;
}

json treeMergeUpdateJson(const TreeMergeUpdate& update) {
    json body = json::object();
    // The JSON object sorts its keys, so changes are read back in path order, not in the order
    // given here; of two changes with the same path only the later stays.
    for (const auto& change : update) body[toSlashPath(change.path)] = treeMergeChangeJson(change);
    return body;
}

// One bad key or change refuses the whole update, so a caller never gets part of one.
std::variant<TreeMergeUpdate, std::string> treeMergeUpdateFromJson(const json& body) {
    if (!body.is_object() || body.empty()) return std::string("an update is a JSON object with at least one path");
    TreeMergeUpdate update;
    for (const auto& [key, value] : body.items()) {
        std::string problem;
        auto path = parseSlashPath(key, &problem);
        if (!path || path->empty()) return "an update's key is not a path: " + problem;
        auto change = treeMergeChangeFromJson(std::move(*path), value);
        if (auto* why = std::get_if<std::string>(&change)) return *why;
        update.push_back(std::get<TreeMergeChange>(std::move(change)));
    }
    return update;
}

// A stored value of the wrong type for the rule counts as absent, and the change's value is taken.
TreeValue joinTreeValues(const TreeMergeChange& change, const TreeValue& stored) {
    switch (change.rule) {
        case TreeMergeRule::Highest:
            return stored.isNumber() && compareNumbers(stored, change.value) > 0 ? stored : change.value;
        case TreeMergeRule::Stars:
            return stored.isText() ? TreeValue(joinedStars(stored.text(), change.value.text())) : change.value;
        case TreeMergeRule::Better:
            return !stored.isRecord() || ranksAsGoodOrBetter(change.value, stored, change.by) ? change.value : stored;
        case TreeMergeRule::Replace:
        case TreeMergeRule::SameAs:
            break;
    }
    return change.value;
}

// `stored` must read the tree as it was before the update throughout, as it is asked again at the
// end. With 5 stored at p, a highest of 3 at p and a sameAs from p at q, p joins to 5, q copies 5,
// and the write at p drops out.
TreeWrites resolveTreeMerge(const TreePath& base, const TreeMergeUpdate& update, const TreeValueReader& stored) {
    TreeWrites writes;
    for (const auto& change : update) {
        if (change.rule == TreeMergeRule::SameAs) continue;
        const TreePath at = joined(base, change.path);
        // Joined with the stored value alone, not with earlier writes of the same update.
        writes.emplace_back(at, joinTreeValues(change, stored(at)));
    }
    // Copies read the update's own results, whatever order the body named them in.
    TreeWrites copies;
    // Gathered apart from `writes`, so a copy never sees another copy's result.
    for (const auto& change : update)
        if (change.rule == TreeMergeRule::SameAs)
            copies.emplace_back(joined(base, change.path), valueAfter(joined(base, change.from), writes, stored));
    writes.insert(writes.end(), copies.begin(), copies.end());
    std::erase_if(writes, [&](const auto& write) { return stored(write.first) == write.second; });
    return writes;
}

// One path for each change, in order, including those whose write would drop out; the paths that
// copies read from are not listed.
std::vector<TreePath> treeMergePaths(const TreePath& base, const TreeMergeUpdate& update) {
    std::vector<TreePath> paths;
    for (const auto& change : update) paths.push_back(joined(base, change.path));
    return paths;
}

}  // namespace platform
