// Which rules a read or a write meets on its way down the rules tree: a grant above the path
// covers it, a grant below does not, and every validation the written value reaches holds.
#include <gtest/gtest.h>

#include "server/rules/Rules.h"
#include "tests/server/rules/JsonTree.h"

namespace {

using nlohmann::json;
using server::rules::Rules;
using server::rules::Viewer;
using testsupport::TreePath;

// Parsed on the first call and then shared by the tests that ask for it. Under open a grant has a
// false beneath it, under below the only grant sits on a child, and under shaped the literal keys
// id and special stand beside the wildcard $item, so the walk has to choose between them.
const Rules& walkRules() {
    static const Rules rules = Rules::parse(R"j({"rules": {
        "open": {".read": true, ".write": true, "deep": {".read": false, ".write": false}},
        "below": {"only": {".read": true, ".write": true}},
        "shaped": {
            ".write": true,
            ".validate": "newData.hasChildren(['id'])",
            "id": {".validate": "newData.isString()"},
            "special": {".validate": "newData.val() == 'literal wins'"},
            "$item": {
                ".validate": "newData.child('n').isNumber() && $item != 'banned'",
                "n": {".validate": "newData.val() >= 0"}
            }
        }
    }})j");
    return rules;
}

TEST(RulesWalk, AReadIsAllowedByARuleOnItsPathOrAboveOnly) {
    struct Read {
        TreePath path;
        bool allowed;
    };
    // The path open, x, y, z runs on past the last rule but has already met the grant at open. The
    // path below stops before the grant on its child, and the empty path meets no grant because
    // the root has none.
    const Read cases[] = {
        {{"open"}, true},
        {{"open", "deep"}, true},  // a false below does not take back a grant above
        {{"open", "x", "y", "z"}, true},
        {{"below"}, false},
        {{"below", "only"}, true},
        {{"below", "other"}, false},
        {{}, false},
        {{"nowhere"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.path));
        // The read conditions in these rules are plain true or false, so an empty tree and a
        // viewer without an id are enough.
        EXPECT_EQ(walkRules().allowsRead(c.path, Viewer{}, testsupport::valuesOf(json())), c.allowed);
    }
}

TEST(RulesWalk, AWriteNeedsAGrantAndEveryValidationItsValueReaches) {
    // This tree already satisfies the rules under shaped, so a validation that fails below does so
    // because of the write and not because of what was there before.
    const json stored = json::parse(R"({"shaped": {"id": "s", "a": {"n": 1}}})");
    struct Write {
        const char* what;
        TreePath path;
        json value;
        bool allowed;
    };
    // Validations are judged on the tree as the write would leave it, above the written path as
    // well as below it. Null at shaped/id leaves only a, so hasChildren(['id']) on shaped refuses
    // it, while 5 at shaped/a/n keeps id in place and passes. The text under special has no child
    // n, so it can pass only if the literal key replaces $item.
    const Write cases[] = {
        {"a grant above the path", {"open", "deep", "x"}, 1, true},
        {"no grant on the path", {"below"}, json{{"only", 1}}, false},
        {"a valid whole", {"shaped"}, json::parse(R"({"id": "s", "a": {"n": 0}, "b": {"n": 2}})"), true},
        {"a wildcard child's validation", {"shaped"}, json::parse(R"({"id": "s", "a": {"n": "0"}})"), false},
        {"a grandchild's validation", {"shaped"}, json::parse(R"({"id": "s", "a": {"n": -1}})"), false},
        {"the wildcard's key", {"shaped"}, json::parse(R"({"id": "s", "banned": {"n": 1}})"), false},
        {"the literal over the wildcard", {"shaped"}, json::parse(R"({"id": "s", "special": "literal wins"})"), true},
        {"the literal's own validation", {"shaped", "special"}, "other", false},
        {"the place's own validation", {"shaped"}, json::parse(R"({"a": {"n": 1}})"), false},
        {"a child write keeps the parent valid", {"shaped", "a", "n"}, 5, true},
        {"a child write validated below", {"shaped", "a", "n"}, -5, false},
        {"the parent's validation after a child write", {"shaped", "id"}, nullptr, false},
        {"a new child must be whole", {"shaped", "c"}, json{{"m", 1}}, false},
        {"a deleted child needs no shape", {"shaped", "a"}, nullptr, true},
        {"the whole deleted", {"shaped"}, nullptr, true},
        {"values below the rules", {"shaped", "a", "n", "deeper"}, 1, false},  // n must be a number
        {"a list is no item", {"shaped"}, json::parse(R"({"id": "s", "x": [{"n": 1}]})"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // allowsWrite takes the whole tree before and after, not the value alone, so each case
        // first lays its value into the stored tree.
        const json after = testsupport::jsonWith(stored, c.path, c.value);
        const bool allowed =
            walkRules().allowsWrite(c.path, Viewer{"u"}, testsupport::valuesOf(stored), testsupport::valuesOf(after));
        EXPECT_EQ(allowed, c.allowed);
    }
}

TEST(RulesWalk, ValidatesTheEntriesOfAListByTheirIndex) {
    const Rules rules = Rules::parse(R"({"rules": {"l": {".write": true,
        "$i": {".validate": "newData.isNumber() && $i != '1'"}}}})");
    // The value becomes the l of an otherwise empty new tree, and the old tree holds nothing.
    auto write = [&](const json& value) {
        return rules.allowsWrite({"l"}, Viewer{}, testsupport::valuesOf(json()),
                                 testsupport::valuesOf(json{{"l", value}}));
    };
    // The null at index 1 counts as no entry, so the ban on key 1 is not met. In the next list the
    // 2 is a number but sits at index 1 and is refused for its key; in the last one the key 2 is
    // allowed but the text there is not a number.
    EXPECT_TRUE(write(json::parse("[1, null]")));
    EXPECT_FALSE(write(json::parse("[1, 2]")));
    EXPECT_FALSE(write(json::parse(R"([1, null, "x"])")));
}

TEST(RulesWalk, ReadsNothingWhenNoWriteRuleGrants) {
    const Rules rules =
        Rules::parse(R"j({"rules": {"p": {".write": "auth != null", ".validate": "newData.exists()"}}})j");
    // Both trees share one counter, so a value read from either would show. The viewer has no id,
    // so auth != null refuses, and the validation, which would have to look at newData, must not
    // be reached.
    auto reads = std::make_shared<int>(0);
    EXPECT_FALSE(rules.allowsWrite({"p"}, Viewer{}, testsupport::valuesOf(json(), reads),
                                   testsupport::valuesOf(json{{"p", 1}}, reads)));
    EXPECT_EQ(*reads, 0);
}

}  // namespace
