#include "platform/Settings.h"

#include <climits>
#include <cstdint>
#include <type_traits>
#include <variant>

#include <fmt/format.h>
#include <openssl/rand.h>
#include <nlohmann/json.hpp>

#include "engine/AtomicFile.h"

// Index
//   the table of settings keys (the one place a key is named)
//   checking one value against its entry
//   parseSettings / loadSettings / describeSettings
//   the per-installation signing key

namespace platform {

namespace {

using nlohmann::json;

// What a value must be beyond its type.
enum class Rule { Any, Positive, NonNegative, EmptyOrHttpBase };

using Member = std::variant<std::string Settings::*, int Settings::*, double Settings::*, bool Settings::*>;

struct Field {
    std::string_view key;
    Member member;
    Rule rule = Rule::Any;
    bool secret = false;  // never shown by describeSettings
};

constexpr Field kFields[] = {
    {"treeDatabaseUrl", &Settings::treeDatabaseUrl},
    {"storageBucket", &Settings::storageBucket},
    {"storageHttpBase", &Settings::storageHttpBase, Rule::EmptyOrHttpBase},
    {"googleWebClientId", &Settings::googleWebClientId},
    {"facebookAppId", &Settings::facebookAppId},
    {"facebookClientToken", &Settings::facebookClientToken},
    {"signInTokenKey", &Settings::signInTokenKey, Rule::Any, true},
    {"signInTokenLifetimeSeconds", &Settings::signInTokenLifetimeSeconds, Rule::Positive},
    {"storeLink", &Settings::storeLink},
    {"adAppId", &Settings::adAppId},
    {"adBannerId", &Settings::adBannerId},
    {"adFillDelaySeconds", &Settings::adFillDelaySeconds, Rule::NonNegative},
    {"networkReachable", &Settings::networkReachable},
    {"downloadConnectTimeoutSeconds", &Settings::downloadConnectTimeoutSeconds, Rule::Positive},
    {"downloadTimeoutSeconds", &Settings::downloadTimeoutSeconds, Rule::Positive},
    {"downloadDeadlineSeconds", &Settings::downloadDeadlineSeconds, Rule::Positive},
    {"downloadMaxBytes", &Settings::downloadMaxBytes, Rule::Positive},
};

const Field* findField(std::string_view key) {
    for (const Field& field : kFields) {
        if (field.key == key) return &field;
    }
    return nullptr;
}

// --- checking one value ---

std::string expectation(const Field& field) {
    return std::visit(
        [&](auto member) -> std::string {
            using T = std::remove_reference_t<decltype(Settings{}.*member)>;
            if constexpr (std::is_same_v<T, std::string>) {
                return field.rule == Rule::EmptyOrHttpBase ? "empty or an address starting with http:// or https://"
                                                           : "text";
            } else if constexpr (std::is_same_v<T, bool>) {
                return "true or false";
            } else {
                std::string kind = std::is_same_v<T, int> ? "a whole number" : "a number";
                if (field.rule == Rule::Positive) return kind + " above 0";
                if (field.rule == Rule::NonNegative) return kind + " of 0 or more";
                return kind;
            }
        },
        field.member);
}

// Sets the field from the value when it fits the entry; false otherwise.
bool assign(Settings& settings, const Field& field, const json& value) {
    return std::visit(
        [&](auto member) -> bool {
            auto& target = settings.*member;
            using T = std::remove_reference_t<decltype(target)>;
            if constexpr (std::is_same_v<T, std::string>) {
                if (!value.is_string()) return false;
                std::string text = value.get<std::string>();
                if (field.rule == Rule::EmptyOrHttpBase && !text.empty() && !text.starts_with("http://") &&
                    !text.starts_with("https://")) {
                    return false;
                }
                target = std::move(text);
                return true;
            } else if constexpr (std::is_same_v<T, bool>) {
                if (!value.is_boolean()) return false;
                target = value.get<bool>();
                return true;
            } else {
                double number = 0;
                if constexpr (std::is_same_v<T, int>) {
                    if (!value.is_number_integer()) return false;
                    if (value.is_number_unsigned()
                            ? value.get<std::uint64_t>() > INT_MAX
                            : (value.get<std::int64_t>() < INT_MIN || value.get<std::int64_t>() > INT_MAX)) {
                        return false;
                    }
                    number = static_cast<double>(value.get<std::int64_t>());
                } else {
                    if (!value.is_number()) return false;
                    number = value.get<double>();
                }
                if (field.rule == Rule::Positive && !(number > 0)) return false;
                if (field.rule == Rule::NonNegative && !(number >= 0)) return false;
                target = static_cast<T>(number);
                return true;
            }
        },
        field.member);
}

std::string shortDump(const json& value) {
    std::string text = value.dump(-1, ' ', false, json::error_handler_t::replace);
    return text.size() <= 40 ? text : text.substr(0, 37) + "...";
}

SettingsLoad failed(std::string error) { return {std::nullopt, std::move(error)}; }

}  // namespace

// --- parse, load, describe ---

SettingsLoad parseSettings(std::string_view text) {
    json document;
    try {
        document = json::parse(text);
    } catch (const json::parse_error& e) {
        // Drop the library's "[json.exception.parse_error.101] " tag; keep the position.
        std::string_view message = e.what();
        if (auto end = message.find("] "); end != std::string_view::npos) message.remove_prefix(end + 2);
        return failed(fmt::format("settings: not JSON: {}", message));
    }
    if (!document.is_object()) {
        return failed(fmt::format("settings: the file must hold one JSON object, not {}", shortDump(document)));
    }

    Settings settings;
    for (const auto& [key, value] : document.items()) {
        const Field* field = findField(key);
        if (!field) return failed(fmt::format("settings: unknown key \"{}\"", key));
        if (!assign(settings, *field, value)) {
            return failed(
                fmt::format("settings: \"{}\" must be {}, not {}", key, expectation(*field), shortDump(value)));
        }
    }
    return {std::move(settings), {}};
}

SettingsLoad loadSettings(const std::filesystem::path& file) {
    std::string error;
    auto bytes = engine::readFile(file, &error);
    if (!bytes) return failed("settings: " + error);
    return parseSettings(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

std::string describeSettings(const Settings& settings) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (const Field& field : kFields) {
        std::visit(
            [&](auto member) {
                const auto& value = settings.*member;
                if constexpr (std::is_same_v<std::remove_cvref_t<decltype(value)>, std::string>) {
                    if (field.secret) {
                        out[field.key] = value.empty() ? "" : "(set)";
                        return;
                    }
                }
                out[field.key] = value;
            },
            field.member);
    }
    return out.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// --- the per-installation signing key ---

namespace {
constexpr std::size_t kKeyBytes = 32;

bool isKeyText(std::string_view text) {
    return text.size() == kKeyBytes * 2 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}
}  // namespace

bool resolveSignInTokenKey(Settings& settings, const std::filesystem::path& keyFile, std::string* error) {
    if (!settings.signInTokenKey.empty()) return true;

    if (auto bytes = engine::readFile(keyFile)) {
        std::string text(bytes->begin(), bytes->end());
        if (isKeyText(text)) {
            settings.signInTokenKey = std::move(text);
            return true;
        }
    }
    // Missing or damaged: a new key only signs out players of this device, who sign in again.
    unsigned char random[kKeyBytes];
    if (RAND_bytes(random, sizeof random) != 1) {
        if (error) *error = "settings: no random bytes for the sign-in key";
        return false;
    }
    std::string key;
    for (unsigned char byte : random) key += fmt::format("{:02x}", byte);
    if (!engine::writeFileAtomically(keyFile, key, error, engine::FileAccess::OwnerOnly)) return false;
    settings.signInTokenKey = std::move(key);
    return true;
}

}  // namespace platform
