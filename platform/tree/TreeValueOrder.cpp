#include "platform/tree/TreeValueOrder.h"

#include <cmath>
#include <cstdint>

namespace platform {

namespace {

int rankOf(const TreeValue& value) {
    switch (value.type()) {
        case TreeValueType::Null:
            return 0;
        case TreeValueType::Bool:
            return value.boolValue() ? 2 : 1;
        case TreeValueType::Integer:
        case TreeValueType::Double:
            return 3;
        case TreeValueType::Text:
            return 4;
        case TreeValueType::Record:
            return 5;
    }
    return 5;
}

template <class T>
int threeWay(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// An integer against a double, exactly. Converting either to the other's type can round
// (2^53 + 1 becomes the double 2^53; 2^63 is no int64), and long double is a plain double on
// some processors, so the double is split into its integer part, which fits an int64 whenever
// the double is inside the int64 range, and its fraction.
int compareIntegerWithDouble(std::int64_t integer, double number) {
    if (std::isnan(number)) return -1;  // a NaN is never stored; sort it above every number all the same
    if (number >= 0x1p63) return -1;
    if (number < -0x1p63) return 1;
    double whole = std::trunc(number);
    auto wholeAsInteger = static_cast<std::int64_t>(whole);
    if (integer != wholeAsInteger) return integer < wholeAsInteger ? -1 : 1;
    return threeWay(0.0, number - whole);
}

int compareNumbers(const TreeValue& a, const TreeValue& b) {
    if (a.isInteger() && b.isInteger()) return threeWay(a.integerValue(), b.integerValue());
    if (a.isInteger()) return compareIntegerWithDouble(a.integerValue(), b.doubleValue());
    if (b.isInteger()) return -compareIntegerWithDouble(b.integerValue(), a.doubleValue());
    double x = a.doubleValue();
    double y = b.doubleValue();
    if (std::isnan(x) || std::isnan(y)) return threeWay(std::isnan(x), std::isnan(y));
    return threeWay(x, y);
}

}  // namespace

int compareTreeValuesForOrdering(const TreeValue& a, const TreeValue& b) {
    int rankA = rankOf(a);
    int rankB = rankOf(b);
    if (rankA != rankB) return rankA < rankB ? -1 : 1;
    if (a.isNumber()) return compareNumbers(a, b);
    if (a.isText()) {
        int order = a.text().compare(b.text());
        return order < 0 ? -1 : (order > 0 ? 1 : 0);
    }
    return 0;
}

}  // namespace platform
