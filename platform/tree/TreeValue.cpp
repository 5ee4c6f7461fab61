/*
 * Holds a tree of JSON-like values whose records share their children between copies until one of
 * them is changed. Copying a record only raises an atomic count; changes go through
 * mutableChildren(), which first makes a private copy if others hold the same children. Two rules
 * run through construction and setAt(): a null child is not stored, and a record left without
 * children becomes null. Lists have no type of their own: they are records keyed 0, 1, 2 and so
 * on, recognised again when JSON is written.
 */
#include "platform/tree/TreeValue.h"

// Index
//   shared children
//   construction (record, list, JSON)
//   reading (types, conversions, children)
//   changing (copy-on-write)
//   JSON out, checks, equality

#include <atomic>
#include <cassert>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace platform {

// --- shared children ------------------------------------------------------------------------

struct TreeValue::SharedChildren::Record {
    // Starts at one for the share that creates the record; the share that brings it to zero
    // deletes it.
    std::atomic<std::size_t> owners{1};
    Children children;
};

TreeValue::SharedChildren::SharedChildren(Children children) : record_(new Record{{1}, std::move(children)}) {}

TreeValue::SharedChildren::SharedChildren(const SharedChildren& other) noexcept : record_(other.record_) {
    // Taking another share needs no ordering: the new owner reads through the old one's.
    if (record_) record_->owners.fetch_add(1, std::memory_order_relaxed);
}

TreeValue::SharedChildren::SharedChildren(SharedChildren&& other) noexcept
    : record_(std::exchange(other.record_, nullptr)) {}

TreeValue::SharedChildren& TreeValue::SharedChildren::operator=(const SharedChildren& other) noexcept {
    // Equal pointers cover both self-assignment and two shares of one record; the count is already
    // right then.
    if (record_ != other.record_) {
        if (other.record_) other.record_->owners.fetch_add(1, std::memory_order_relaxed);
        release();
        record_ = other.record_;
    }
    return *this;
}

TreeValue::SharedChildren& TreeValue::SharedChildren::operator=(SharedChildren&& other) noexcept {
    // Without this test a self-move would release the record and then store the null left behind.
    if (this != &other) {
        release();
        record_ = std::exchange(other.record_, nullptr);
    }
    return *this;
}

TreeValue::SharedChildren::~SharedChildren() { release(); }

void TreeValue::SharedChildren::release() noexcept {
    // Release: this owner's reads come before whatever the last owner then does with the
    // record; acquire (for the last owner): it sees every other owner's reads as done.
    if (record_ && record_->owners.fetch_sub(1, std::memory_order_acq_rel) == 1) delete record_;
    record_ = nullptr;
}

// Not checked for null: a share that was moved from has no record and must be assigned again
// before it is read.
const TreeValue::Children& TreeValue::SharedChildren::get() const { return record_->children; }

// Gives write access to children that no one else sees. Use the reference before this object is
// next copied, since a later copy shares the record and would see further writes.
TreeValue::Children& TreeValue::SharedChildren::unshared() {
    // Acquire pairs with the release of the owners that let go, so their last reads come
    // before our changes. No new owner can appear meanwhile: that would need this object.
    if (record_->owners.load(std::memory_order_acquire) != 1) {
        // Copies one level only, as the child values go on sharing their own records; a change
        // deep in a tree thus copies just the maps along its path. The copy comes before
        // release(), because the other owners may have let go since the count was read, and
        // release() would then delete the source.
        auto* copy = new Record{{1}, record_->children};
        release();
        record_ = copy;
    }
    return record_->children;
}

bool operator==(const TreeValue::SharedChildren& a, const TreeValue::SharedChildren& b) {
    // Two shares of one record are equal without a walk; otherwise the children are compared, and
    // the same shortcut applies at each record below.
    return a.sameAs(b) || a.get() == b.get();
}

// --- construction -------------------------------------------------------------------------

TreeValue TreeValue::fromChildren(Children children) {
    // Every way of building a record ends here, which is what keeps nulls out of new records; if
    // nothing remains, the result is null and not an empty record.
    std::erase_if(children, [](const auto& entry) { return entry.second.isNull(); });
    TreeValue value;
    if (!children.empty()) value.data_ = SharedChildren(std::move(children));
    return value;
}

TreeValue TreeValue::record(std::initializer_list<std::pair<const std::string, TreeValue>> fields) {
    return fromChildren(Children(fields));
}

TreeValue TreeValue::record(Children children) { return fromChildren(std::move(children)); }

// Keys are given before nulls are dropped, so later items keep their positions: {5, null, 7}
// becomes the keys "0" and "2", which isList() no longer takes for a list.
TreeValue TreeValue::list(std::vector<TreeValue> items) {
    Children children;
    for (std::size_t i = 0; i < items.size(); ++i) children.emplace(std::to_string(i), std::move(items[i]));
    return fromChildren(std::move(children));
}

std::optional<TreeValue> TreeValue::fromJson(const nlohmann::json& json, std::string* error) {
    return fromJsonAtDepth(json, 0, error);
}

// `depth` counts the arrays and objects around this value, starting at 0, so maxDepth of them may
// nest and the next one is refused. One refused item refuses the whole document, with the reason
// passed up in `error`.
std::optional<TreeValue> TreeValue::fromJsonAtDepth(const nlohmann::json& json, int depth, std::string* error) {
    using Kind = nlohmann::json::value_t;
    switch (json.type()) {
        case Kind::boolean:
            return TreeValue(json.get<bool>());
        case Kind::number_integer:
            return TreeValue(json.get<std::int64_t>());
        // The parser gives non-negative whole numbers this kind, so an ordinary 5 arrives here and
        // must end up as a signed integer like any other.
        case Kind::number_unsigned: {
            auto number = json.get<std::uint64_t>();
            // Beyond the signed range a number can only be kept approximately, as JSON readers do.
            if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                return TreeValue(static_cast<double>(number));
            return TreeValue(static_cast<std::int64_t>(number));
        }
        case Kind::number_float:
            return TreeValue(json.get<double>());
        case Kind::string:
            return TreeValue(json.get_ref<const std::string&>());
        case Kind::array:
        case Kind::object: {
            if (depth >= maxDepth) {
                if (error) *error = fmt::format("JSON nests deeper than {} levels", maxDepth);
                return std::nullopt;
            }
            Children children;
            if (json.is_array()) {
                for (std::size_t i = 0; i < json.size(); ++i) {
                    auto item = fromJsonAtDepth(json[i], depth + 1, error);
                    if (!item) return std::nullopt;
                    children.emplace(std::to_string(i), std::move(*item));
                }
            } else {
                for (const auto& [key, member] : json.items()) {
                    auto item = fromJsonAtDepth(member, depth + 1, error);
                    if (!item) return std::nullopt;
                    children.emplace(key, std::move(*item));
                }
            }
            // An empty array or object therefore reads as null, just as one holding nothing but
            // nulls does.
            return fromChildren(std::move(children));
        }
        default:  // null, and the binary kind that parsing never produces
            return TreeValue();
    }
}

std::optional<TreeValue> TreeValue::parseJson(std::string_view text, std::string* error) {
    // With exceptions off, a syntax error comes back as a discarded value, which has to be tested
    // for before use.
    auto json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded()) {
        if (error) *error = "not valid JSON";
        return std::nullopt;
    }
    return fromJson(json, error);
}

// --- reading --------------------------------------------------------------------------------

const TreeValue& TreeValue::nullValue() {
    // One null for the whole program, so that lookups can return a reference even for a missing
    // child and the caller need not worry about its lifetime.
    static const TreeValue none;
    return none;
}

// True only for keys that run from 0 without a gap; {"0": 5, "2": 7} fails at its second key,
// where 1 was expected. An empty list cannot occur, as it is stored as null.
bool TreeValue::isList() const {
    if (!isRecord()) return false;
    // Integer keys sort first and in numeric order, so a list's keys come as 0, 1, 2, ...
    std::int64_t expected = 0;
    for (const auto& [key, value] : children()) {
        auto number = treeKeyAsInteger(key);
        if (!number || *number != expected) return false;
        ++expected;
    }
    return true;
}

// Asking for the wrong type asserts; with asserts compiled out, this and the three accessors below
// return false, zero or an empty text instead.
bool TreeValue::boolValue() const {
    assert(isBool() && "boolValue() needs a bool; test isBool() first");
    return isBool() && std::get<bool>(data_);
}

std::int64_t TreeValue::integerValue() const {
    assert(isInteger() && "integerValue() needs an integer; test isInteger() or use toInt64()");
    return isInteger() ? std::get<std::int64_t>(data_) : 0;
}

double TreeValue::doubleValue() const {
    assert(isDouble() && "doubleValue() needs a double; test isDouble() first");
    return isDouble() ? std::get<double>(data_) : 0.0;
}

const std::string& TreeValue::text() const {
    static const std::string empty;
    assert(isText() && "text() needs a text; test isText() or use toText()");
    return isText() ? std::get<std::string>(data_) : empty;
}

// Converts only when nothing is lost: 12.0 and the text "12" give 12, while 12.5, null, bools and
// records give nullopt.
std::optional<std::int64_t> TreeValue::toInt64() const {
    switch (type()) {
        case TreeValueType::Integer:
            return std::get<std::int64_t>(data_);
        case TreeValueType::Double: {
            double number = std::get<double>(data_);
            // 2^63 itself is not representable as int64, hence the strict upper bound.
            if (!std::isfinite(number) || std::trunc(number) != number || number < -0x1p63 || number >= 0x1p63)
                return std::nullopt;
            return static_cast<std::int64_t>(number);
        }
        case TreeValueType::Text: {
            const auto& digits = std::get<std::string>(data_);
            std::int64_t number = 0;
            // The whole text must be digits with at most a leading minus: "12x", "+12", " 12", an
            // empty text and a number beyond int64 are all refused.
            auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
            if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
            return number;
        }
        default:
            return std::nullopt;
    }
}

// Accepts whatever toInt64() does and then refuses what 32 bits cannot hold, rather than wrapping
// it.
std::optional<std::int32_t> TreeValue::toInt32() const {
    auto number = toInt64();
    if (!number || *number < std::numeric_limits<std::int32_t>::min() ||
        *number > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(*number);
}

std::string TreeValue::toText() const {
    switch (type()) {
        case TreeValueType::Null:
            return {};
        case TreeValueType::Text:
            return std::get<std::string>(data_);
        case TreeValueType::Integer:
            return std::to_string(std::get<std::int64_t>(data_));
        case TreeValueType::Double:
            // A whole number that a writer stored in decimal form (12.0) reads as one (12).
            if (auto whole = toInt64()) return std::to_string(*whole);
            // Reached by fractions, by whole numbers outside the int64 range and by non-finite
            // numbers, which the JSON writer puts out as null.
            return toJsonText();
        default:
            return toJsonText();
    }
}

// Values that are not records give an empty set, so callers can loop or search without testing the
// type. For a record the reference lasts only until this value is changed.
const TreeValue::Children& TreeValue::children() const {
    static const Children none;
    return isRecord() ? std::get<SharedChildren>(data_).get() : none;
}

const TreeValue& TreeValue::child(std::string_view key) const {
    const auto& kids = children();
    auto it = kids.find(key);
    return it == kids.end() ? nullValue() : it->second;
}

// Walks down one key at a time and stops at the first null, since nothing can lie below it. An
// empty path gives this value itself; a path leading through a plain value such as 5 gives null.
const TreeValue& TreeValue::at(std::span<const std::string> path) const {
    const TreeValue* node = this;
    for (const auto& key : path) {
        node = &node->child(key);
        if (node->isNull()) break;
    }
    return *node;
}

// Anything but a list gives an empty vector, including a record with gaps in its numbering. The
// items come in index order because the keys are held in numeric order.
std::vector<TreeValue> TreeValue::listItems() const {
    std::vector<TreeValue> items;
    if (!isList()) return items;
    items.reserve(childCount());
    for (const auto& [key, value] : children()) items.push_back(value);
    return items;
}

// --- changing -------------------------------------------------------------------------------

TreeValue::Children& TreeValue::mutableChildren() { return std::get<SharedChildren>(data_).unshared(); }

void TreeValue::setChild(std::string_view key, TreeValue value) {
    // setAt() takes a span of strings, so the key needs a string that lives through the call; it
    // counts as one key even if it contains a slash.
    std::string ownedKey(key);
    setAt(std::span<const std::string>(&ownedKey, 1), std::move(value));
}

// Recurses one key per level and tidies up on the way back. Setting a/b to null in {"a": {"b": 1}}
// erases b, which leaves a without children and so null; the level above then erases a, and the
// whole value becomes null.
void TreeValue::setAt(std::span<const std::string> path, TreeValue value) {
    if (path.empty()) {
        *this = std::move(value);
        return;
    }
    if (!isRecord()) {
        // A plain value on the way survives a removal below it: with 5 at "a", setting a/b to null
        // leaves the 5.
        if (value.isNull()) return;  // nothing there to remove
        // Storing below a plain value replaces it: 5 with b set to 1 becomes {"b": 1}.
        data_ = SharedChildren(Children());
    }
    // Must come before the search, as the iterator has to belong to the private copy and not to
    // children that other values still share.
    Children& kids = mutableChildren();
    auto it = kids.find(path.front());
    if (it == kids.end()) {
        // Built apart and added only if something came of it, so that removing a missing node
        // leaves no null entry behind. Missing levels in between are created by the same
        // recursion.
        TreeValue fresh;
        fresh.setAt(path.subspan(1), std::move(value));
        if (!fresh.isNull()) kids.emplace(path.front(), std::move(fresh));
    } else {
        it->second.setAt(path.subspan(1), std::move(value));
        if (it->second.isNull()) kids.erase(it);
    }
    // Comes last because it destroys the children that `kids` refers to.
    if (kids.empty()) data_ = std::monostate{};
}

// --- JSON out, checks, equality ------------------------------------------------------------

nlohmann::json TreeValue::toJson() const {
    switch (type()) {
        case TreeValueType::Null:
            return nullptr;
        case TreeValueType::Bool:
            return std::get<bool>(data_);
        case TreeValueType::Integer:
            return std::get<std::int64_t>(data_);
        case TreeValueType::Double:
            return std::get<double>(data_);
        case TreeValueType::Text:
            return std::get<std::string>(data_);
        case TreeValueType::Record:
            break;
    }
    // Only a gapless list is written as an array. [5, null, 7] read from JSON therefore comes out
    // as {"0": 5, "2": 7}, which reads back as the same value.
    if (isList()) {
        auto array = nlohmann::json::array();
        for (const auto& [key, value] : children()) array.push_back(value.toJson());
        return array;
    }
    auto object = nlohmann::json::object();
    for (const auto& [key, value] : children()) object[key] = value.toJson();
    return object;
}

std::string TreeValue::toJsonText() const {
    // Replacing bad UTF-8 keeps a text the game was handed from making the whole dump fail.
    return toJson().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// `levels` is how many layers of records may still nest from here, this one included. With 1, a
// record of plain values passes, but a record inside it is called with 0 and refused. The first
// problem met ends the search.
std::optional<std::string> TreeValue::problemForStoring(int levels) const {
    if (isDouble() && !std::isfinite(std::get<double>(data_))) return "a number that is not finite";
    if (!isRecord()) return std::nullopt;
    if (levels < 1) return fmt::format("records nested deeper than the tree's {} levels", maxTreeDepth);
    for (const auto& [key, value] : children()) {
        if (auto problem = treeKeyProblem(key)) return *problem;
        if (auto problem = value.problemForStoring(levels - 1)) return problem;
    }
    return std::nullopt;
}

// Counts the bytes of the JSON text without building it. Once the count passes `stopAbove` the
// walk breaks off, so a larger result means only "too large" and is not the full size.
std::size_t TreeValue::jsonSize(std::size_t stopAbove) const {
    const auto textSize = [](std::string_view text) {
        std::size_t size = 2;
        for (char c : text) {
            auto byte = static_cast<unsigned char>(c);
            size += c == '"' || c == '\\' ? 2 : (byte < 0x20 ? 6 : 1);
        }
        return size;
    };
    switch (type()) {
        case TreeValueType::Null:
            return 4;
        case TreeValueType::Bool:
            return std::get<bool>(data_) ? 4 : 5;
        case TreeValueType::Integer:
            return fmt::formatted_size("{}", std::get<std::int64_t>(data_));
        case TreeValueType::Double:
            return fmt::formatted_size("{}", std::get<double>(data_));
        case TreeValueType::Text:
            return textSize(std::get<std::string>(data_));
        case TreeValueType::Record:
            break;
    }
    std::size_t size = 1;  // the brackets and the commas: one byte per child, and one more
    const bool list = isList();
    for (const auto& [key, value] : children()) {
        // For {"a": 1} this adds 1 + (3 + 1) + 1 to the starting 1, giving the 7 bytes of {"a":1}.
        // List items have no key to count: [1,2] is 1 + 2 + 2 = 5.
        size += 1 + (list ? 0 : textSize(key) + 1) + value.jsonSize(stopAbove);
        if (size > stopAbove) break;
    }
    return size;
}

// The stored types must match as well, so the integer 12 and the double 12.0 are different values
// here although toInt64() gives 12 for both.
bool operator==(const TreeValue& a, const TreeValue& b) { return a.data_ == b.data_; }

}  // namespace platform
