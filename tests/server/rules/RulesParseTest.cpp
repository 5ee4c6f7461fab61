// A rules file that cannot be used is refused when it is loaded, with the place and the fault.
#include <gtest/gtest.h>

#include <fstream>

#include "server/rules/Rules.h"
#include "server/rules/RulesError.h"
#include "tests/support/TempFolder.h"

namespace {

using server::rules::Rules;
using server::rules::RulesError;

struct Refusal {
    const char* rules;
    const char* message;  // a part of the error's text
};

std::string refusalOf(const std::string& text) {
    try {
        Rules::parse(text);
    } catch (const RulesError& error) {
        return error.what();
    }
    return "(accepted)";
}

TEST(RulesParse, RefusesAnUnusableFileNamingThePlaceAndTheFault) {
    const Refusal cases[] = {
        {R"({"rules": {"Player": {"$uid": {".write": "foo()"}}}})", "rules./Player/$uid/.write: unknown function 'foo' at column 1"},
        {R"({"rules": {"Player": {"$uid": {".write": "data.foo()"}}}})",
         "rules./Player/$uid/.write: unknown function 'foo' at column 6"},
        {R"({"rules": {".read": "auth.email == 'x'"}})", "rules./.read: unknown property 'auth.email'"},
        {R"({"rules": {"a": {".read": "$uid == 'x'"}}})", "rules./a/.read: unknown variable '$uid'"},
        {R"({"rules": {"$uid": {}, "b": {".read": "$uid == 'x'"}}})", "rules./b/.read: unknown variable '$uid'"},
        {R"({"rules": {".read": "newData.exists()"}})", "rules./.read: 'newData' has no meaning in a read rule"},
        {R"({"rules": {".read": "cas"}})", "'cas' has no meaning in a read rule"},
        {R"({"rules": {".read": "auth = null"}})", "'=' alone is not an operator"},
        {R"({"rules": {".read": "auth != null &"}})", "'&' alone is not an operator"},
        {R"({"rules": {".read": "(auth != null"}})", "expected ')'"},
        {R"({"rules": {".read": "auth != null)"}})", "unexpected ')'"},
        {R"({"rules": {".read": "'open"}})", "the string has no closing quote"},
        {R"({"rules": {".read": "'a\\n' == 'b'"}})", "unknown escape"},
        {R"({"rules": {".read": ""}})", "the expression ends too soon"},
        {R"({"rules": {".read": "1 == 1 == true"}})", "comparisons do not chain"},
        {R"({"rules": {".read": "'yes'"}})", "does not give true or false"},
        {R"({"rules": {".read": "data"}})", "does not give true or false"},
        {R"({"rules": {".read": "data == null"}})", "compares values"},
        {R"({"rules": {".read": "auth == 'x'"}})", "compares values"},
        {R"({"rules": {".read": "!data"}})", "'!' needs true or false"},
        {R"({"rules": {".read": "auth && true"}})", "'&&' needs true or false"},
        {R"({"rules": {".read": "auth.uid.val() == 'x'"}})", "'val()' is called on data"},
        {R"({"rules": {".read": "data.child() .exists()"}})", "'child()' takes one key"},
        {R"({"rules": {".read": "data.child(data).exists()"}})", "'child()' takes one key"},
        {R"({"rules": {".read": "data.exists(1)"}})", "'exists()' takes no arguments"},
        {R"({"rules": {".read": "data.hasChildren('a')"}})", "'hasChildren()' takes nothing or a list"},
        {R"({"rules": {".read": "data.hasChildren(['a', 1])"}})", "a list holds quoted keys only"},
        {R"({"rules": {".read": "data.hasChildren(['a',])"}})", "expected a key after ','"},
        {R"({"rules": {".read": "1.e5 == 1"}})", "a number needs digits after its '.'"},
        {R"({"rules": {".read": "- 'a' == 1"}})", "'-' must be followed by a number"},
        {R"({"rules": {".read": "auth != null # comment"}})", "unexpected character '#'"},
        {R"({"rules": {".read": 1}})", "rules./.read: must be an expression text, true or false"},
        {R"({"rules": {".indexOn": "Score"}})", "rules./.indexOn: unknown rule"},
        {R"({"rules": {"a": 5}})", "rules./a/: must be an object of rules and places"},
        {R"({"rules": {"$a": {}, "$b": {}}})", "a second wildcard beside $a"},
        {R"({"rules": {"$a": {"$a": {}}}})", "the wildcard $a is already on this path"},
        {R"({"rules": {"$a-b": {}}})", "a wildcard is '$' and letters"},
        {R"({"rules": {"a#b": {}}})", "rules./a#b/:"},
        {R"({"rules": {}, "extra": 1})", "must be an object with the one key \"rules\""},
        {R"([1, 2])", "must be an object with the one key \"rules\""},
        {R"({"rules": )", "rules file: not JSON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rules);
        EXPECT_NE(refusalOf(c.rules).find(c.message), std::string::npos) << refusalOf(c.rules);
    }
}

TEST(RulesParse, RefusesNestingBeyondTheBoundInsteadOfOverflowingTheStack) {
    std::string deep(100000, '(');
    EXPECT_NE(refusalOf(R"({"rules": {".read": ")" + deep + R"("}})").find("nested too deeply"), std::string::npos);
    std::string chain = "data";
    for (int i = 0; i < 10000; ++i) chain += ".parent()";
    EXPECT_NE(refusalOf(R"({"rules": {".read": ")" + chain + R"(.exists()"}})").find("nested too deeply"),
              std::string::npos);
    std::string places = "{}";
    for (int i = 0; i < 40; ++i) places = R"({"a": )" + places + "}";
    EXPECT_NE(refusalOf(R"({"rules": )" + places + "}").find("nested too deeply"), std::string::npos);
}

TEST(RulesParse, AcceptsLongFlatChainsOfConditions) {
    std::string chain = "true";
    for (int i = 0; i < 5000; ++i) chain += " && true";
    EXPECT_EQ(refusalOf(R"({"rules": {".read": ")" + chain + R"("}})"), "(accepted)");
}

TEST(RulesParse, LoadNamesTheFileItCouldNotUse) {
    testsupport::TempFolder folder;
    const auto missing = folder.path() / "missing.json";
    try {
        Rules::load(missing);
        FAIL() << "a missing file was accepted";
    } catch (const RulesError& error) {
        EXPECT_NE(std::string(error.what()).find("missing.json: cannot be read"), std::string::npos) << error.what();
    }
    const auto bad = folder.path() / "bad.json";
    std::ofstream(bad) << R"({"rules": {".read": "nope"}})";
    try {
        Rules::load(bad);
        FAIL() << "a bad file was accepted";
    } catch (const RulesError& error) {
        EXPECT_NE(std::string(error.what()).find("bad.json: rules./.read: unknown variable 'nope'"), std::string::npos)
            << error.what();
    }
}

}  // namespace
