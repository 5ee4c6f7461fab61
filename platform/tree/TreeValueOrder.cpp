#include "platform/tree/TreeValueOrder.h"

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

int compareNumbers(const TreeValue& a, const TreeValue& b) {
    if (a.isInteger() && b.isInteger()) return threeWay(a.integerValue(), b.integerValue());
    // long double holds every 64-bit integer exactly on this platform, so mixed pairs
    // compare without rounding a large integer onto its neighbour.
    auto wide = [](const TreeValue& v) {
        return v.isInteger() ? static_cast<long double>(v.integerValue()) : static_cast<long double>(v.doubleValue());
    };
    return threeWay(wide(a), wide(b));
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
