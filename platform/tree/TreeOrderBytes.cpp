#include "platform/tree/TreeOrderBytes.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace platform {

namespace {

// The first byte is the value's kind, in the order kinds sort.
enum Rank : char { NullRank = 0, FalseRank = 1, TrueRank = 2, NumberRank = 3, TextRank = 4, RecordRank = 5 };

// Within numbers: below the int64 range, inside it, above it. Inside, a number is its floor
// (an int64, so integers and doubles meet exactly) and then its fraction; outside, no int64
// lies between two doubles and the double alone decides.
enum NumberBand : char { BelowIntegers = 0, AmongIntegers = 1, AboveIntegers = 2 };

void appendBigEndian(std::string& bytes, std::uint64_t word) {
    for (int shift = 56; shift >= 0; shift -= 8) bytes += static_cast<char>((word >> shift) & 0xff);
}

// Two's complement with the sign bit flipped sorts as unsigned.
void appendInteger(std::string& bytes, std::int64_t integer) {
    appendBigEndian(bytes, static_cast<std::uint64_t>(integer) ^ (std::uint64_t{1} << 63));
}

// The bits of a double (std::bit_cast, which the web build's libc++ lacks).
std::uint64_t bitsOf(double number) {
    std::uint64_t bits;
    std::memcpy(&bits, &number, sizeof bits);
    return bits;
}

// IEEE 754 bits sort as unsigned once negatives are inverted and positives get the sign bit.
void appendDouble(std::string& bytes, double number) {
    auto bits = bitsOf(number == 0.0 ? 0.0 : number);
    bits = (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
    appendBigEndian(bytes, bits);
}

void appendNumber(std::string& bytes, std::int64_t integer, double fraction) {
    bytes += AmongIntegers;
    appendInteger(bytes, integer);
    // A fraction in [0, 1) is a non-negative double: its bits alone sort it.
    appendBigEndian(bytes, bitsOf(fraction == 0.0 ? 0.0 : fraction));
}

void appendDoubleNumber(std::string& bytes, double number) {
    if (number < -0x1p63) {
        bytes += BelowIntegers;
        appendDouble(bytes, number);
    } else if (number >= 0x1p63 || std::isnan(number)) {
        bytes += AboveIntegers;
        appendDouble(bytes, std::isnan(number) ? INFINITY : number);
    } else {
        double whole = std::floor(number);
        // Exact: a double and its floor share their leading bits.
        appendNumber(bytes, static_cast<std::int64_t>(whole), number - whole);
    }
}

}  // namespace

std::string treeValueOrderBytes(const TreeValue& value) {
    std::string bytes;
    switch (value.type()) {
        case TreeValueType::Null:
            bytes += NullRank;
            break;
        case TreeValueType::Bool:
            bytes += value.boolValue() ? TrueRank : FalseRank;
            break;
        case TreeValueType::Integer:
            bytes += NumberRank;
            appendNumber(bytes, value.integerValue(), 0.0);
            break;
        case TreeValueType::Double:
            bytes += NumberRank;
            appendDoubleNumber(bytes, value.doubleValue());
            break;
        case TreeValueType::Text:
            bytes += TextRank;
            bytes += value.text();
            break;
        case TreeValueType::Record:
            bytes += RecordRank;
            break;
    }
    return bytes;
}

std::string treeKeyOrderBytes(std::string_view key) {
    std::string bytes;
    if (auto integer = treeKeyAsInteger(key)) {
        // Integer keys first, in numeric order.
        bytes += '\0';
        auto biased = static_cast<std::uint32_t>(*integer) ^ (std::uint32_t{1} << 31);
        for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((biased >> shift) & 0xff);
    } else {
        bytes += '\1';
        bytes += key;
    }
    return bytes;
}

}  // namespace platform
