// A rules file that cannot be used is refused when it is loaded, with the place and the fault.
#include <gtest/gtest.h>

#include <fstream>

#include "server/rules/Rules.h"
#include "server/rules/RulesError.h"
#include "support/TempFolder.h"

namespace {

using server::rules::Rules;
using server::rules::RulesError;

// Each test feeds a rules text to the parser and compares a fragment of the error it raises, so
// the wording around the fragment may change freely. refusalOf() turns a parse into text, either
// the error's message or a fixed word for success, which lets refusals and acceptances be checked
// the same way. The later tests build very deep and very long inputs in code, and the last one
// goes through files with Rules::load().
struct Refusal {
    const char* rules;
    const char* message;  // a part of the error's text
};

// Catches RulesError alone; another exception type escapes and fails the test that called it.
std::string refusalOf(const std::string& text) {
    try {
        Rules::parse(text);
    } catch (const RulesError& error) {
        return error.what();
    }
    // Contains none of the expected fragments, so a text that is wrongly accepted fails its case
    // and this word shows in the output.
    return "(accepted)";
}

// Faults are found while parsing, with nothing evaluated, so "data == null" is refused for its
// types alone. Columns count from 1: in "data.foo()" the name foo starts at column 6. A wildcard
// is known only on its own path, which is why $uid, declared beside "b", is unknown inside "b".
TEST(RulesParse, RefusesAnUnusableFileNamingThePlaceAndTheFault) {
    // clang-format off
    const Refusal cases[] = {
        {R"j({"rules": {"Player": {"$uid": {".write": "foo()"}}}})j", "rules./Player/$uid/.write: unknown function 'foo' at column 1"},
        {R"j({"rules": {"Player": {"$uid": {".write": "data.foo()"}}}})j", "rules./Player/$uid/.write: unknown function 'foo' at column 6"},
        {R"j({"rules": {".read": "auth.email == 'x'"}})j", "rules./.read: unknown property 'auth.email'"},
        {R"j({"rules": {"a": {".read": "$uid == 'x'"}}})j", "rules./a/.read: unknown variable '$uid'"},
        {R"j({"rules": {"$uid": {}, "b": {".read": "$uid == 'x'"}}})j", "rules./b/.read: unknown variable '$uid'"},
        {R"j({"rules": {".read": "newData.exists()"}})j", "rules./.read: 'newData' has no meaning in a read rule"},
        {R"j({"rules": {".read": "cas"}})j", "'cas' has no meaning in a read rule"},
        {R"j({"rules": {".read": "auth = null"}})j", "'=' alone is not an operator"},
        {R"j({"rules": {".read": "auth != null &"}})j", "'&' alone is not an operator"},
        {R"j({"rules": {".read": "(auth != null"}})j", "expected ')'"},
        {R"j({"rules": {".read": "auth != null)"}})j", "unexpected ')'"},
        {R"j({"rules": {".read": "'open"}})j", "the string has no closing quote"},
        {R"j({"rules": {".read": "'a\\n' == 'b'"}})j", "unknown escape"},
        {R"j({"rules": {".read": ""}})j", "the expression ends too soon"},
        {R"j({"rules": {".read": "1 == 1 == true"}})j", "comparisons do not chain"},
        {R"j({"rules": {".read": "'yes'"}})j", "does not give true or false"},
        {R"j({"rules": {".read": "data"}})j", "does not give true or false"},
        {R"j({"rules": {".read": "data == null"}})j", "compares values"},
        {R"j({"rules": {".read": "auth == 'x'"}})j", "compares values"},
        {R"j({"rules": {".read": "!data"}})j", "'!' needs true or false"},
        {R"j({"rules": {".read": "auth && true"}})j", "'&&' needs true or false"},
        {R"j({"rules": {".read": "auth.uid.val() == 'x'"}})j", "'val()' is called on data"},
        {R"j({"rules": {".read": "data.child().exists()"}})j", "'child()' takes one key"},
        {R"j({"rules": {".read": "data.child(data).exists()"}})j", "'child()' takes one key"},
        {R"j({"rules": {".read": "data.exists(1)"}})j", "'exists()' takes no arguments"},
        {R"j({"rules": {".read": "data.hasChildren('a')"}})j", "'hasChildren()' takes nothing or a list"},
        {R"j({"rules": {".read": "data.hasChildren(['a', 1])"}})j", "a list holds quoted keys only"},
        {R"j({"rules": {".read": "data.hasChildren(['a',])"}})j", "expected a key after ','"},
        {R"j({"rules": {".read": "1.e5 == 1"}})j", "a number needs digits after its '.'"},
        {R"j({"rules": {".read": "- 'a' == 1"}})j", "'-' must be followed by a number"},
        {R"j({"rules": {".read": "auth != null # comment"}})j", "unexpected character '#'"},
        {R"j({"rules": {".read": 1}})j", "rules./.read: must be an expression text, true or false"},
        {R"j({"rules": {".indexOn": "Score"}})j", "rules./.indexOn: unknown rule"},
        {R"j({"rules": {"a": 5}})j", "rules./a/: must be an object of rules and places"},
        {R"j({"rules": {"$a": {}, "$b": {}}})j", "a second wildcard beside $a"},
        {R"j({"rules": {"$a": {"$a": {}}}})j", "the wildcard $a is already on this path"},
        {R"j({"rules": {"$a-b": {}}})j", "a wildcard is '$' and letters"},
        {R"j({"rules": {"a#b": {}}})j", "rules./a#b/:"},
        {R"j({"rules": {}, "extra": 1})j", "must be an object with the one key \"rules\""},
        {R"j([1, 2])j", "must be an object with the one key \"rules\""},
        {R"j({"rules": )j", "rules file: not JSON"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rules);
        EXPECT_NE(refusalOf(c.rules).find(c.message), std::string::npos) << refusalOf(c.rules);
    }
}

TEST(RulesParse, RefusesNestingBeyondTheBoundInsteadOfOverflowingTheStack) {
    // None of these brackets is closed, so the depth must be noticed on the way in, before the
    // parser could miss a ')'.
    std::string deep(100000, '(');
    EXPECT_NE(refusalOf(R"j({"rules": {".read": ")j" + deep + R"j("}})j").find("nested too deeply"), std::string::npos);
    std::string chain = "data";
    // No brackets nest here, but each parent() is called on the result of the one before, so the
    // chain is as deep as it is long.
    for (int i = 0; i < 10000; ++i) chain += ".parent()";
    // The raw strings use the delimiter j because the text .exists()" holds the two characters
    // that would end a plain raw string.
    EXPECT_NE(refusalOf(R"j({"rules": {".read": ")j" + chain + R"j(.exists()"}})j").find("nested too deeply"),
              std::string::npos);
    std::string places = "{}";
    // Each round wraps the text so far in one more place, giving forty places inside each other.
    for (int i = 0; i < 40; ++i) places = R"j({"a": )j" + places + "}";
    EXPECT_NE(refusalOf(R"j({"rules": )j" + places + "}").find("nested too deeply"), std::string::npos);
}

TEST(RulesParse, AcceptsLongFlatChainsOfConditions) {
    std::string chain = "true";
    // The counterpart of the depth bound: 5001 operands joined by && lie side by side, and their
    // number must not count as nesting.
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
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // load() opens the file.
    std::ofstream(bad) << R"({"rules": {".read": "nope"}})";
    try {
        Rules::load(bad);
        FAIL() << "a bad file was accepted";
    } catch (const RulesError& error) {
        // The file's name comes first, then the same place and fault that parse() reports.
        EXPECT_NE(std::string(error.what()).find("bad.json: rules./.read: unknown variable 'nope'"), std::string::npos)
            << error.what();
    }
}

}  // namespace
