/*
 * Keeps a map of text and integer values in memory and mirrors it to a JSON file. The constructor
 * fills the map from the file once; after that the getters answer from memory alone. Both setters
 * go through one private method that changes the map first and then writes all of it out. A flag
 * remembers whether the last write went through, and saveAgain uses it to decide whether there is
 * anything to retry.
 */
#include "engine/Preferences.h"

#include <cassert>
#include <climits>
#include <cstdint>
#include <optional>
#include <system_error>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/AtomicFile.h"
#include "engine/KeptFile.h"
#include "engine/Log.h"

// The file holds one JSON object; text values are JSON strings and integers JSON numbers,
// so the text "3" and the integer 3 stay apart: {"DownloadStatus":"Complete","Coins":3}.

namespace engine {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A store of a few dozen keys is a few kilobytes; anything near this is not ours.
constexpr std::uint64_t kMaxStoreBytes = 1 << 20;

// Reads the file's object into values; an error text says why the file is not a store.
std::optional<std::string> parseStore(const std::vector<std::uint8_t>& bytes,
                                      std::map<std::string, Preferences::Value, std::less<>>& values) {
    json document;
    try {
        // Empty input is a parse error too, so it yields an error text, not an empty store.
        document = json::parse(bytes.begin(), bytes.end());
    } catch (const json::exception& e) {
        return std::string(e.what());
    }
    if (!document.is_object()) return fmt::format("it holds a JSON {}, not an object", document.type_name());
    for (const auto& [key, value] : document.items()) {
        // The parser marks non-negative integers as unsigned and negative ones as signed, and
        // is_number_integer is true for both, hence two separate range checks. 3 takes the
        // unsigned branch and -5 the signed one; 2147483648 is past INT_MAX and 3.0 is a float, so
        // either makes the whole file unreadable.
        if (value.is_string()) {
            values[key] = value.get<std::string>();
        } else if (value.is_number_unsigned() && value.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT_MAX)) {
            values[key] = static_cast<int>(value.get<std::uint64_t>());
        } else if (value.is_number_integer() && !value.is_number_unsigned() && value.get<std::int64_t>() >= INT_MIN &&
                   value.get<std::int64_t>() <= INT_MAX) {
            values[key] = static_cast<int>(value.get<std::int64_t>());
        } else {
            return fmt::format("the value of \"{}\" is neither text nor an integer", key);
        }
    }
    return std::nullopt;
}

}  // namespace

Preferences::Preferences(fs::path file, Log& log)
    : file_(std::move(file)), log_(log), owner_(std::this_thread::get_id()) {
    load();
}

void Preferences::load() {
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link does not count as a missing file.
    // Any other failure to query the path also goes on to readFile, which supplies the reason.
    if (fs::symlink_status(file_, ec).type() == fs::file_type::not_found) return;

    std::string error;
    auto bytes = readFile(file_, kMaxStoreBytes, &error);
    if (!bytes) return setAside(error);
    if (auto problem = parseStore(*bytes, values_)) {
        // Parsing stops at the first bad value with earlier keys already stored: {"A":1,"B":true}
        // leaves A behind.
        values_.clear();
        setAside(*problem);
    }
}

void Preferences::setAside(std::string_view reason) {
    std::string why;
    // The qualifier is needed: inside the class, the plain name finds this member instead of the
    // free function.
    const fs::path aside = engine::setAside(file_, false, &why);
    if (aside.empty()) {
        log_.warning("preferences: {} is not a readable store ({}) and cannot be set aside ({}); starting empty",
                     file_.string(), reason, why);
    } else {
        log_.warning("preferences: {} is not a readable store ({}); set aside as {}, starting empty", file_.string(),
                     reason, aside.string());
    }
}

std::string Preferences::getString(std::string_view key) const {
    assertMainThread();
    auto found = values_.find(key);
    if (found == values_.end()) return {};
    // Nothing is converted between types: after setInt("Coins", 3), getString("Coins") is "".
    const auto* text = std::get_if<std::string>(&found->second);
    return text ? *text : std::string();
}

int Preferences::getInt(std::string_view key) const {
    assertMainThread();
    auto found = values_.find(key);
    if (found == values_.end()) return 0;
    const auto* number = std::get_if<int>(&found->second);
    return number ? *number : 0;
}

bool Preferences::hasKey(std::string_view key) const {
    assertMainThread();
    return values_.find(key) != values_.end();
}

void Preferences::setString(std::string_view key, std::string_view value) { set(key, std::string(value)); }

void Preferences::setInt(std::string_view key, int value) { set(key, value); }

void Preferences::set(std::string_view key, Value value) {
    assertMainThread();
    auto found = values_.find(key);
    if (found == values_.end()) {
        values_.emplace(std::string(key), std::move(value));
    } else {
        // Assigning the variant may change the key's type as well as its value.
        found->second = std::move(value);
    }

    // The map already holds the value here, so a failed write loses nothing in memory.
    if (auto problem = save()) {
        saved_ = false;
        log_.warning("preferences: \"{}\" is not on the disk yet ({}); it is written once it can be", key, *problem);
    } else {
        saved_ = true;
    }
}

bool Preferences::saveAgain() {
    assertMainThread();
    // save() returns a reason on failure, so a true result means the write failed and saved_ is
    // still false. When saved_ is already true, the disk is not touched.
    if (saved_ || save()) return saved_;
    saved_ = true;
    log_.info("preferences: written to {} now", file_.string());
    return true;
}

std::optional<std::string> Preferences::save() {
    json document = json::object();
    for (const auto& [name, held] : values_) {
        // The held type picks the JSON type, which parseStore relies on to tell text from
        // integers.
        std::visit([&, &name = name](const auto& v) { document[name] = v; }, held);
    }
    std::string text;
    try {
        text = document.dump();
    } catch (const json::type_error&) {
        // Text that is not UTF-8 cannot go into JSON as it is; the bad bytes are stored as
        // U+FFFD rather than losing the whole store.
        log_.warning("preferences: a value holds text that is not UTF-8; its bad bytes are stored replaced");
        // Only the written copy changes: getString keeps returning the original bytes until the
        // store is loaded again.
        text = document.dump(-1, ' ', false, json::error_handler_t::replace);
    }
    std::string error;
    if (!writeFileAtomically(file_, text, &error)) return error;
    return std::nullopt;
}

std::vector<std::pair<std::string, Preferences::Value>> Preferences::entries() const {
    assertMainThread();
    return {values_.begin(), values_.end()};
}

void Preferences::assertMainThread() const {
    // The owner is whichever thread constructed the store. With NDEBUG defined the check compiles
    // to nothing.
    assert(std::this_thread::get_id() == owner_ &&
           "Preferences are main-thread only: post the work to the main-thread queue instead");
}

}  // namespace engine
