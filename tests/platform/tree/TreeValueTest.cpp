// Tree values: the shape the tree keeps (no empty nodes), JSON in and out with lists, the
// typed reads the game relies on, and copies that do not see each other's changes.

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "platform/tree/DataSnapshot.h"
#include "platform/tree/TreeValue.h"

using namespace platform;

namespace {

std::string normalised(std::string_view json) {
    std::string error;
    auto value = TreeValue::parseJson(json, &error);
    EXPECT_TRUE(value) << json << ": " << error;
    return value ? value->toJsonText() : std::string();
}

TEST(TreeValueJson, ListsRoundTripAndEmptyNodesDisappear) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {R"([{"score":40,"email":"a@b"},{"score":10,"email":"c@d"}])",
         R"([{"email":"a@b","score":40},{"email":"c@d","score":10}])"},
        {R"({"0":"x","1":"y","2":"z"})", R"(["x","y","z"])"},  // keys 0..n-1 read back as a list
        {R"({"1":"x","2":"y"})", R"({"1":"x","2":"y"})"},      // not starting at 0: a record
        {R"([1,null,3])", R"({"0":1,"2":3})"},                 // a hole: no longer a list
        {R"({"0":"x","01":"y"})", R"({"0":"x","01":"y"})"},    // "01" is a name, not an index
        {R"({"a":{},"b":[],"c":null,"d":{"e":{}}})", "null"},  // nothing but empty nodes
        {R"({"a":{"b":null},"k":1})", R"({"k":1})"},
        {R"([])", "null"},
        {R"({"n":-3,"big":9223372036854775807,"f":2.5,"t":true,"s":"\u00e9"})",
         R"({"big":9223372036854775807,"f":2.5,"n":-3,"s":"é","t":true})"},
        {R"("text")", R"("text")"},
    };
    for (const auto& c : cases) EXPECT_EQ(normalised(c.in), c.out) << c.in;

    // A list built in code is the same value as the parsed one.
    auto built = TreeValue::list({TreeValue::record({{"score", 40}}), TreeValue::record({{"score", 10}})});
    EXPECT_TRUE(built.isList());
    EXPECT_EQ(built, *TreeValue::parseJson(R"([{"score":40},{"score":10}])"));
    ASSERT_EQ(built.listItems().size(), 2u);
    EXPECT_EQ(built.listItems()[1].child("score"), TreeValue(10));
}

TEST(TreeValueJson, RefusesTextThatIsNotJsonOrNestsTooDeep) {
    std::string error;
    EXPECT_FALSE(TreeValue::parseJson("{\"a\":", &error));
    EXPECT_FALSE(error.empty());
    std::string deep(TreeValue::maxDepth + 1, '[');
    deep += "1" + std::string(TreeValue::maxDepth + 1, ']');
    EXPECT_FALSE(TreeValue::parseJson(deep, &error));
    std::string fits(TreeValue::maxDepth, '[');
    fits += "1" + std::string(TreeValue::maxDepth, ']');
    EXPECT_TRUE(TreeValue::parseJson(fits));
}

TEST(TreeValueShape, SettingNullRemovesAndEmptyRecordsVanishUpward) {
    TreeValue root;
    root.setAt(std::vector<std::string>{"Player", "id1", "NoTimeLimitMode", "Score"}, 12);
    root.setAt(std::vector<std::string>{"Player", "id1", "HintInAppStatus"}, 1);
    EXPECT_EQ(root.toJsonText(), R"({"Player":{"id1":{"HintInAppStatus":1,"NoTimeLimitMode":{"Score":12}}}})");

    root.setAt(std::vector<std::string>{"Player", "id1", "NoTimeLimitMode", "Score"}, nullptr);
    EXPECT_EQ(root.toJsonText(), R"({"Player":{"id1":{"HintInAppStatus":1}}})");
    root.setAt(std::vector<std::string>{"Player", "id1", "HintInAppStatus"}, nullptr);
    EXPECT_TRUE(root.isNull());

    // Writing below a single value turns it into a record; removing what is not there is nothing.
    TreeValue scalar = 5;
    scalar.setChild("x", 1);
    EXPECT_EQ(scalar.toJsonText(), R"({"x":1})");
    TreeValue none;
    none.setAt(std::vector<std::string>{"a", "b"}, nullptr);
    EXPECT_TRUE(none.isNull());
}

TEST(TreeValueShape, CopiesKeepTheirOwnContent) {
    TreeValue original = TreeValue::record({{"a", TreeValue::record({{"b", 1}})}, {"c", 2}});
    TreeValue copy = original;
    copy.setAt(std::vector<std::string>{"a", "b"}, 99);
    copy.setChild("c", nullptr);
    EXPECT_EQ(original.toJsonText(), R"({"a":{"b":1},"c":2})");
    EXPECT_EQ(copy.toJsonText(), R"({"a":{"b":99}})");
    EXPECT_NE(original, copy);
}

TEST(TreeValueReads, Int32AndTextAsTheGameReadsThem) {
    struct Case {
        TreeValue value;
        std::optional<std::int32_t> asInt32;
        std::string asText;
    };
    const Case cases[] = {
        {TreeValue(7), 7, "7"},
        {TreeValue(std::int64_t{-2147483648LL}), -2147483648, "-2147483648"},
        {TreeValue(std::int64_t{2147483648LL}), std::nullopt, "2147483648"},  // wider than 32 bits
        {TreeValue(40.0), 40, "40"},  // a whole number in decimal form reads as one
        {TreeValue(2.5), std::nullopt, "2.5"},
        {TreeValue("12"), 12, "12"},
        {TreeValue("-4"), -4, "-4"},
        {TreeValue("4x"), std::nullopt, "4x"},
        {TreeValue(" 4"), std::nullopt, " 4"},
        {TreeValue(""), std::nullopt, ""},
        {TreeValue(true), std::nullopt, "true"},
        {TreeValue(), std::nullopt, ""},
        {TreeValue::record({{"a", 1}}), std::nullopt, R"({"a":1})"},
    };
    for (const auto& c : cases) {
        DataSnapshot snapshot("k", c.value);
        EXPECT_EQ(snapshot.asInt32(), c.asInt32) << c.value.toJsonText();
        EXPECT_EQ(snapshot.asText(), c.asText) << c.value.toJsonText();
    }

    // A missing child reads as a snapshot without value.
    DataSnapshot record("r", TreeValue::record({{"Score", 3}}));
    EXPECT_TRUE(record.hasChild("Score"));
    EXPECT_FALSE(record.hasChild("Level"));
    EXPECT_FALSE(record.child("Level").exists());
    EXPECT_EQ(record.child("Level").key(), "Level");
    EXPECT_EQ(record.child("Level").childCount(), 0u);
}

}  // namespace
