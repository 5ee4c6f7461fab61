// The byte forms of values and keys that a database index sorts: memcmp order must be the
// tree's own order, pair by pair.

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/tree/TreeKey.h"
#include "platform/tree/TreeOrderBytes.h"
#include "platform/tree/TreeValue.h"
#include "platform/tree/TreeValueOrder.h"

using namespace platform;

namespace {

// Encodes pairs of values or keys, compares the encoded bytes with compareBytes(), and expects the
// result that the tree's own comparison gives for the same pair. Both sides pass through sign(),
// because std::string::compare promises only a negative, zero or positive number. A fixed table
// covers the edges between types and number ranges, random numbers fill the space between, and a
// separate test requires equal bytes where the ordering sees no difference.
int sign(int order) { return order < 0 ? -1 : (order > 0 ? 1 : 0); }

int compareBytes(const std::string& a, const std::string& b) {
    // std::string compares as unsigned bytes, shorter first on a tie: the database's bytea order.
    return sign(a.compare(b));
}

// Each entry must sort strictly after the one before it, since the test takes the expected order
// from the positions. A value equal to an entry, such as 2.0 beside 2, cannot be added, nor can a
// second record, as records tie with each other.
const std::vector<TreeValue>& valuesInOrder() {
    // This is 2^63 - 1, which rounds to 2^63 as a double. The table holds both, so an encoding
    // that went through double would make them equal and fail.
    constexpr std::int64_t big = std::numeric_limits<std::int64_t>::max();
    static const std::vector<TreeValue> values = {
        TreeValue(),
        TreeValue(false),
        TreeValue(true),
        TreeValue(-std::numeric_limits<double>::infinity()),
        TreeValue(-1e300),
        TreeValue(-0x1p64),
        TreeValue(static_cast<long long>(std::numeric_limits<std::int64_t>::min())),
        TreeValue(-9007199254740993LL),  // 2^53 + 1: no double holds it
        TreeValue(-0x1p53),
        TreeValue(-3),
        TreeValue(-2.5),
        TreeValue(-2),
        TreeValue(-1e-300),
        TreeValue(0),
        TreeValue(5e-324),
        TreeValue(0.25),
        TreeValue(1),
        TreeValue(1.5),
        TreeValue(2),
        TreeValue(0x1p53),
        TreeValue(9007199254740993LL),
        TreeValue(static_cast<long long>(big - 1)),
        TreeValue(static_cast<long long>(big)),
        TreeValue(0x1p63),
        TreeValue(std::numeric_limits<double>::infinity()),
        TreeValue(""),
        TreeValue(std::string("\0", 1)),
        TreeValue("A"),
        TreeValue("Ab"),
        TreeValue("a"),
        TreeValue("\xc3\xa9"),
        TreeValue::record({{"x", 1}}),
    };
    return values;
}

TEST(TreeOrderBytes, ValuesSortAsTheTreeOrdersThem) {
    const auto& values = valuesInOrder();
    for (std::size_t i = 0; i < values.size(); ++i)
        for (std::size_t j = 0; j < values.size(); ++j) {
            const int expected = sign(compareTreeValuesForOrdering(values[i], values[j]));
            // Checks the table against the tree's comparison first, and stops there if they
            // disagree, so a misplaced entry is not mistaken for a fault in the bytes.
            ASSERT_EQ(expected, i < j ? -1 : (i > j ? 1 : 0)) << "the table itself is out of order at " << i;
            EXPECT_EQ(compareBytes(treeValueOrderBytes(values[i]), treeValueOrderBytes(values[j])), expected)
                << values[i].toJsonText() << " vs " << values[j].toJsonText();
        }
}

TEST(TreeOrderBytes, EqualOrderingGivesEqualBytes) {
    // Numbers that the ordering calls equal must meet in the index too, or a range query
    // would drop one of them.
    const std::vector<std::pair<TreeValue, TreeValue>> equal = {
        {TreeValue(2), TreeValue(2.0)},
        {TreeValue(0), TreeValue(-0.0)},
        {TreeValue(-7), TreeValue(-7.0)},
        {TreeValue::record({{"a", 1}}), TreeValue::record({{"b", "x"}})},
    };
    for (const auto& [a, b] : equal) {
        // Without this the byte check would prove nothing about ties. The pair 0 and -0.0 matters
        // because the two zeros differ in their bits as doubles.
        ASSERT_EQ(compareTreeValuesForOrdering(a, b), 0);
        EXPECT_EQ(treeValueOrderBytes(a), treeValueOrderBytes(b)) << a.toJsonText() << " vs " << b.toJsonText();
    }
}

TEST(TreeOrderBytes, RandomNumbersSortAsTheTreeOrdersThem) {
    // The fixed seed gives the same numbers on every run, so a failure can be repeated.
    std::mt19937_64 random(14);
    std::vector<TreeValue> numbers;
    for (int i = 0; i < 400; ++i) {
        // Even turns give integers shifted right by 0 to 59 bits, from the full 64-bit range down
        // to -16..15. Odd turns divide a 64-bit number by up to 2^79, which adds fractions and
        // values close to zero.
        if (i % 2 == 0)
            numbers.emplace_back(static_cast<long long>(random()) >> (random() % 60));
        else
            numbers.emplace_back(
                std::ldexp(static_cast<double>(static_cast<std::int64_t>(random())), -(int)(random() % 80)));
    }
    // Covers 160,000 pairs, so it stops at the first mismatch.
    for (const auto& a : numbers)
        for (const auto& b : numbers)
            ASSERT_EQ(compareBytes(treeValueOrderBytes(a), treeValueOrderBytes(b)),
                      sign(compareTreeValuesForOrdering(a, b)))
                << a.toJsonText() << " vs " << b.toJsonText();
}

TEST(TreeOrderBytes, KeysSortAsTheTreeOrdersThem) {
    // Mixes canonical 32-bit integers with lookalikes such as "-0", "007" and "2147483648", which
    // order as names. The raw key bytes would not do: "10" sorts before "9" as text but after it
    // as a number.
    const std::vector<std::string> keys = {"-2147483648", "-10",        "-1", "0",           "2",   "9",
                                           "10",          "2147483647", "-0", "-2147483649", "007", "1a",
                                           "2147483648",  "A",          "a",  "\xc3\xa9"};
    // The expected order comes from compareTreeKeys() and not from positions, so a key can be
    // added anywhere in the list.
    for (const auto& a : keys)
        for (const auto& b : keys)
            EXPECT_EQ(compareBytes(treeKeyOrderBytes(a), treeKeyOrderBytes(b)), sign(compareTreeKeys(a, b)))
                << a << " vs " << b;
}

}  // namespace
