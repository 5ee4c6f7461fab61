#pragma once
// A node's value: null, bool, 64-bit integer, double, text, or a record of children by key.
// The tree holds no empty nodes: setting null removes a node, and a record whose last child
// goes disappears with it; every TreeValue keeps that shape. A list is a record whose keys
// are exactly "0".."n-1" and comes back from JSON as an array.
//
// Records are shared between copies and copied when one of them changes (copy-on-write), so
// handing a large node to a reader costs nothing. A TreeValue object is not itself safe to
// change from two threads; distinct copies may live on distinct threads, and each may be
// read or changed there while the others are.

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/tree/TreeKey.h"

namespace platform {

enum class TreeValueType { Null, Bool, Integer, Double, Text, Record };

class TreeValue {
public:
    using Children = std::map<std::string, TreeValue, TreeKeyLess>;

    /// JSON deeper than this is refused, so that outside text cannot exhaust the stack: the
    /// tree's own depth limit.
    static constexpr int maxDepth = maxTreeDepth;

    TreeValue() = default;
    TreeValue(std::nullptr_t) {}
    TreeValue(bool value) : data_(value) {}
    TreeValue(int value) : data_(std::int64_t{value}) {}
    TreeValue(long value) : data_(std::int64_t{value}) {}
    TreeValue(long long value) : data_(static_cast<std::int64_t>(value)) {}
    TreeValue(double value) : data_(value) {}
    TreeValue(const char* text) : data_(std::string(text)) {}
    TreeValue(std::string text) : data_(std::move(text)) {}
    TreeValue(std::string_view text) : data_(std::string(text)) {}

    /// A record of the fields; null fields are left out, and no fields at all give null.
    static TreeValue record(std::initializer_list<std::pair<const std::string, TreeValue>> fields);
    static TreeValue record(Children children);
    /// A list: the items under the keys "0", "1", ...; null items are left out.
    static TreeValue list(std::vector<TreeValue> items);
    /// The tree form of parsed JSON (arrays become lists); nullopt with the reason in *error
    /// when it nests deeper than maxDepth.
    static std::optional<TreeValue> fromJson(const nlohmann::json& json, std::string* error = nullptr);
    /// Parses JSON text; nullopt with the reason in *error when it is not JSON.
    static std::optional<TreeValue> parseJson(std::string_view text, std::string* error = nullptr);

    TreeValueType type() const { return static_cast<TreeValueType>(data_.index()); }
    bool isNull() const { return type() == TreeValueType::Null; }
    bool isBool() const { return type() == TreeValueType::Bool; }
    bool isInteger() const { return type() == TreeValueType::Integer; }
    bool isDouble() const { return type() == TreeValueType::Double; }
    bool isNumber() const { return isInteger() || isDouble(); }
    bool isText() const { return type() == TreeValueType::Text; }
    bool isRecord() const { return type() == TreeValueType::Record; }
    /// A record whose keys are exactly "0".."n-1".
    bool isList() const;

    /// The stored scalar; asserts that the value has that type.
    bool boolValue() const;
    std::int64_t integerValue() const;
    double doubleValue() const;
    const std::string& text() const;

    /// An integer, an integral double in range, or a text that is a decimal integer.
    std::optional<std::int64_t> toInt64() const;
    /// The same, when it fits 32 bits.
    std::optional<std::int32_t> toInt32() const;
    /// Text as it is; numbers and bools in their JSON spelling; null as ""; records as JSON.
    std::string toText() const;

    /// The children in key order; empty for anything but a record.
    const Children& children() const;
    std::size_t childCount() const { return children().size(); }
    /// The child's value; null when there is none.
    const TreeValue& child(std::string_view key) const;
    /// The value at the path below this one; null when there is none.
    const TreeValue& at(std::span<const std::string> path) const;
    /// A list's items in index order; empty when this is not a list.
    std::vector<TreeValue> listItems() const;

    /// Sets (or with null removes) a child; a scalar becomes a record, and a record left
    /// empty becomes null.
    void setChild(std::string_view key, TreeValue value);
    /// The same at a path below this value; an empty path replaces the whole value.
    void setAt(std::span<const std::string> path, TreeValue value);

    nlohmann::json toJson() const;
    std::string toJsonText() const;

    /// Why the tree may not store this value (a key it may not hold, a number that is not
    /// finite, records nested more than `levels` deep), or nullopt when it may.
    std::optional<std::string> problemForStoring(int levels = maxTreeDepth) const;
    /// The length of the value as JSON text, counted only until it passes `stopAbove` (a
    /// larger result means "more than that"). Any thread.
    std::size_t jsonSize(std::size_t stopAbove) const;

    friend bool operator==(const TreeValue& a, const TreeValue& b);

private:
    // A record's children, shared by the copies of a value and counted by hand rather than
    // through shared_ptr: the uniqueness test before an in-place change needs an acquire
    // load of the count, which shared_ptr::use_count() does not give.
    class SharedChildren {
    public:
        explicit SharedChildren(Children children);
        SharedChildren(const SharedChildren& other) noexcept;
        SharedChildren(SharedChildren&& other) noexcept;
        SharedChildren& operator=(const SharedChildren& other) noexcept;
        SharedChildren& operator=(SharedChildren&& other) noexcept;
        ~SharedChildren();

        const Children& get() const;
        /// The children to change, copied first when another value shares them.
        Children& unshared();
        bool sameAs(const SharedChildren& other) const { return record_ == other.record_; }

    private:
        struct Record;
        void release() noexcept;
        Record* record_;
    };
    friend bool operator==(const SharedChildren& a, const SharedChildren& b);

    using Data = std::variant<std::monostate, bool, std::int64_t, double, std::string, SharedChildren>;

    static const TreeValue& nullValue();
    static std::optional<TreeValue> fromJsonAtDepth(const nlohmann::json& json, int depth, std::string* error);
    static TreeValue fromChildren(Children children);
    Children& mutableChildren();

    Data data_;
};

}  // namespace platform
