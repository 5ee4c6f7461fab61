// What each expression of the rules language gives, evaluated as the .write of a/$key for a
// write at a/k, with the tree before and after the write given.
#include <gtest/gtest.h>

#include "server/rules/Rules.h"
#include "tests/server/rules/JsonTree.h"

namespace {

using nlohmann::json;
using server::rules::Rules;
using server::rules::Viewer;
using server::rules::WriteKind;

struct Case {
    const char* expression;
    bool expected;
    std::optional<std::string> uid = "u1";
    WriteKind kind = WriteKind::Plain;
};

const json kBefore = json::parse(R"({"a": {"k": {"n": 5, "s": "text", "b": true, "list": [10, null, 30],
                                                 "nested": {"x": {"y": 1}}},
                                         "other": 7}})");
const json kAfter = json::parse(R"({"a": {"k": {"n": 6, "s": "", "obj": {"p": 1}}, "other": 7}})");

bool writeHolds(const Case& c) {
    const auto rules = Rules::parse(json{{"rules", {{"a", {{"$key", {{".write", c.expression}}}}}}}}.dump());
    return rules.allowsWrite({"a", "k"}, Viewer{c.uid}, testsupport::valuesOf(kBefore), testsupport::valuesOf(kAfter),
                             c.kind);
}

TEST(RulesExpression, EvaluatesEachPartOfTheLanguageExactly) {
    const Case cases[] = {
        // literals and logic
        {"true", true},
        {"false", false},
        {"!false", true},
        {"!!true", true},
        {"true && false", false},
        {"false || true", true},
        {"true && (false || true)", true},
        {"false || false || false || true", true},
        {"!true == false", true},  // '!' binds tighter than '=='
        // comparisons of literals: numbers by value, texts by their bytes, no conversion
        {"1 == 1.0", true},
        {"-2 < 1", true},
        {"2.5 >= 2.5", true},
        {"3 > 10", false},
        {"'abc' < 'abd'", true},
        {"'b' > 'abc'", true},
        {"\"dq\" == 'dq'", true},
        {"'it\\'s' == \"it's\"", true},
        {"'1' == 1", false},
        {"'1' != 1", true},
        {"true == 1", false},
        {"null == null", true},
        {"null != 0", true},
        {"'1' < 2", false},     // a text and a number have no order: a fault
        {"!('1' < 2)", false},  // and a fault is not undone by '!'
        {"true < false", false},
        // auth
        {"auth != null", true},
        {"auth == null", false},
        {"auth == null", true, std::nullopt},
        {"auth.uid == 'u1'", true},
        {"auth.uid == 'u2'", false},
        {"auth.uid != 'u2'", true},
        {"auth.uid != 'u2'", false, std::nullopt},  // signed out, auth.uid is a fault, not "unequal"
        {"auth == null || auth.uid == 'x'", true, std::nullopt},
        {"auth.uid == 'x' || auth == null", false, std::nullopt},  // the fault comes first
        // wildcards and cas
        {"$key == 'k'", true},
        {"$key == auth.uid", false},
        {"cas", false},
        {"cas", true, "u1", WriteKind::CompareAndSet},
        {"!cas", true},
        // data: the stored value at the rule's place
        {"data.exists()", true},
        {"data.hasChildren()", true},
        {"data.hasChildren(['n', 's'])", true},
        {"data.hasChildren(['n', 'missing'])", false},
        {"data.hasChildren([])", true},
        {"data.child('n').val() == 5", true},
        {"data.child('n').isNumber()", true},
        {"data.child('s').isString()", true},
        {"data.child('b').isBoolean()", true},
        {"data.child('b').val()", true},
        {"data.child('n').val() && true", false},  // a number is not a condition
        {"data.child('s').isNumber()", false},
        {"data.child('missing').exists()", false},
        {"data.child('missing').val() == null", true},
        {"data.child('nested/x/y').val() == 1", true},
        {"data.child('nested').child('x').child('y').val() == 1", true},
        {"data.child('nested//y').exists()", false},
        {"data.child('list').child('2').val() == 30", true},
        {"data.child('list').child('1').exists()", false},
        {"data.child('list').hasChildren(['0', '2'])", true},
        {"data.child('list').hasChildren(['1'])", false},
        {"data.child($key).exists()", false},
        {"data.parent().child('other').val() == 7", true},
        {"data.parent().parent().parent().exists()", false},  // above the root: a fault
        {"data.child('n').hasChildren()", false},
        {"data.val() == 5", false},  // a record is not a value to compare
        // newData: the value after the write at the rule's place
        {"newData.child('n').val() == 6", true},
        {"newData.child('n').val() > data.child('n').val()", true},
        {"newData.child('s').val() == ''", true},
        {"newData.child('b').exists()", false},
        {"newData.child('obj').hasChildren(['p'])", true},
        {"newData.child(auth.uid).exists()", false},
        {"newData.child(auth.uid).exists()", false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.expression << " signed in: " << c.uid.has_value());
        EXPECT_EQ(writeHolds(c), c.expected);
    }
}

TEST(RulesExpression, ReadsOnlyWhatTheExpressionAsksFor) {
    struct Lazy {
        const char* expression;
        int reads;
    };
    const Lazy cases[] = {
        {"auth != null", 0},
        {"true || data.exists()", 0},
        {"false && data.exists()", 0},
        {"data.child('a').child('b').parent().exists()", 1},
        {"data.exists() && data.exists() && data.child('n').exists()", 2},  // each path once
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        const auto rules = Rules::parse(json{{"rules", {{".read", c.expression}}}}.dump());
        auto reads = std::make_shared<int>(0);
        rules.allowsRead({"x"}, Viewer{"u1"}, testsupport::valuesOf(kBefore, reads));
        EXPECT_EQ(*reads, c.reads);
    }
}

}  // namespace
