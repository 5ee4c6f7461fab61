#include "platform/Settings.h"

#include <climits>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <variant>

#include <fmt/format.h>
#include <openssl/rand.h>
#include <nlohmann/json.hpp>

#include "engine/AtomicFile.h"
#include "engine/KeptFile.h"
#include "engine/Log.h"

// Index
//   the table of settings keys (the one place a key is named)
//   checking one value against its entry
//   parseSettings / loadSettings / describeSettings
//   the per-installation signing key

namespace platform {

namespace {

using nlohmann::json;

// What a value must be beyond its type.
enum class Rule { Any, Positive, NonNegative, EmptyOrHttpBase, EmptyOrSigningKey };

using Member = std::variant<std::string Settings::*, int Settings::*, double Settings::*, bool Settings::*>;

// A signing key shorter than this is guessed too easily (the HMAC's own block of SHA-256).
constexpr std::size_t kShortestSigningKey = 32;
// A settings file of every key is about a kilobyte; the key file is 64 hexadecimal digits.
constexpr std::uint64_t kMaxSettingsFileBytes = 1 << 20;
constexpr std::uint64_t kMaxKeyFileBytes = 4096;
// Limits that keep every number meaningful once it is turned into milliseconds or added to
// a clock: an hour for a download, a minute for a banner, thirty days for a token.
constexpr double kLongestDownloadSeconds = 3600;
constexpr double kLongestBannerDelaySeconds = 60;
constexpr double kLongestTokenLifetimeSeconds = 30 * 24 * 3600;

struct Field {
    std::string_view key;
    Member member;
    Rule rule = Rule::Any;
    double most = 0;      // the largest number allowed; 0: no limit beyond the type's
    bool secret = false;  // never shown by describeSettings
};

constexpr Field kFields[] = {
    {"serverUrl", &Settings::serverUrl, Rule::EmptyOrHttpBase},
    {"allowInsecureServer", &Settings::allowInsecureServer},
    {"treeDatabaseUrl", &Settings::treeDatabaseUrl},
    {"storageBucket", &Settings::storageBucket},
    {"storageHttpBase", &Settings::storageHttpBase, Rule::EmptyOrHttpBase},
    {"googleWebClientId", &Settings::googleWebClientId},
    {"facebookAppId", &Settings::facebookAppId},
    {"facebookClientToken", &Settings::facebookClientToken},
    {"signInTokenKey", &Settings::signInTokenKey, Rule::EmptyOrSigningKey, 0, true},
    {"signInTokenLifetimeSeconds", &Settings::signInTokenLifetimeSeconds, Rule::Positive, kLongestTokenLifetimeSeconds},
    {"storeLink", &Settings::storeLink},
    {"adAppId", &Settings::adAppId},
    {"adBannerId", &Settings::adBannerId},
    {"adFillDelaySeconds", &Settings::adFillDelaySeconds, Rule::NonNegative, kLongestBannerDelaySeconds},
    {"networkReachable", &Settings::networkReachable},
    {"downloadConnectTimeoutSeconds", &Settings::downloadConnectTimeoutSeconds, Rule::Positive,
     kLongestDownloadSeconds},
    {"downloadTimeoutSeconds", &Settings::downloadTimeoutSeconds, Rule::Positive, kLongestDownloadSeconds},
    {"downloadDeadlineSeconds", &Settings::downloadDeadlineSeconds, Rule::Positive, kLongestDownloadSeconds},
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
                if (field.rule == Rule::EmptyOrHttpBase) return "empty or an address starting with http:// or https://";
                if (field.rule == Rule::EmptyOrSigningKey)
                    return fmt::format("empty or a key of at least {} bytes", kShortestSigningKey);
                return "text";
            } else if constexpr (std::is_same_v<T, bool>) {
                return "true or false";
            } else {
                std::string kind = std::is_same_v<T, int> ? "a whole number" : "a number";
                if (field.rule == Rule::Positive) kind += " above 0";
                if (field.rule == Rule::NonNegative) kind += " of 0 or more";
                if (field.most > 0) kind += fmt::format(" and at most {}", field.most);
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
                if (field.rule == Rule::EmptyOrSigningKey && !text.empty() && text.size() < kShortestSigningKey) {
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
                if (field.most > 0 && !(number <= field.most)) return false;
                target = static_cast<T>(number);
                return true;
            }
        },
        field.member);
}

// Writes a value for an error message, stopping once the text is longer than `budget`.
// Every level writes at least one character, so the depth it recurses to is bounded by
// the budget however deeply the file nests (json::dump would recurse all the way down).
void preview(const json& value, std::string& out, std::size_t budget) {
    constexpr auto replace = json::error_handler_t::replace;
    if (out.size() > budget) return;
    if (!value.is_structured()) {
        out += value.dump(-1, ' ', false, replace);
        return;
    }
    const bool object = value.is_object();
    out += object ? '{' : '[';
    bool first = true;
    for (auto it = value.begin(); it != value.end() && out.size() <= budget; ++it) {
        if (!first) out += ',';
        first = false;
        if (object) out += json(it.key()).dump(-1, ' ', false, replace) + ':';
        preview(*it, out, budget);
    }
    out += object ? '}' : ']';
}

std::string shortDump(const json& value) {
    constexpr std::size_t kShown = 40;
    std::string text;
    preview(value, text, kShown);
    return text.size() <= kShown ? text : text.substr(0, kShown - 3) + "...";
}

SettingsLoad failed(std::string error) { return {std::nullopt, std::move(error)}; }

}  // namespace

// --- parse, load, describe ---

SettingsLoad parseSettings(std::string_view text) {
    json document;
    try {
        document = json::parse(text);
    } catch (const json::exception& e) {
        // A syntax error, or a number too large for a double (out_of_range, "2e600"). Drop
        // the library's "[json.exception.parse_error.101] " tag; keep the position.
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
            // A secret is never repeated, not even a wrong one.
            const std::string shown =
                field->secret && value.is_string()
                    ? fmt::format("a text of {} bytes", value.get_ref<const std::string&>().size())
                    : shortDump(value);
            return failed(fmt::format("settings: \"{}\" must be {}, not {}", key, expectation(*field), shown));
        }
    }
    if (auto refusal = serviceAddressRefusal(settings)) return failed(*refusal);
    return {std::move(settings), {}};
}

std::optional<std::string> serviceAddressRefusal(const Settings& settings) {
    // Only the address itself: a user or a query could carry a secret into every log line
    // and request, and is never needed to reach a service.
    const std::pair<std::string_view, const std::string*> addresses[] = {
        {"serverUrl", &settings.serverUrl},
        {"storageHttpBase", &settings.storageHttpBase},
        {"treeDatabaseUrl", &settings.treeDatabaseUrl},
    };
    for (const auto& [key, address] : addresses) {
        if (address->find_first_of("@?#") != std::string::npos)
            return fmt::format("settings: \"{}\" must be a plain address, without a user, a query or a fragment", key);
    }

    const std::string& url = settings.serverUrl;
    if (url.empty()) return std::nullopt;
    const bool plain = url.starts_with("http://");
    const std::string_view rest = std::string_view(url).substr(plain ? 7 : 8);
    const std::string_view authority = rest.substr(0, rest.find('/'));
    std::string_view host = authority;
    if (host.starts_with("[")) {
        host = host.substr(0, host.find(']') == std::string_view::npos ? host.size() : host.find(']') + 1);
    } else {
        host = host.substr(0, host.find(':'));
    }
    if (host.empty()) return "settings: \"serverUrl\" names no host";
    std::string lowered(host);
    for (char& c : lowered) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    const bool thisMachine = lowered == "127.0.0.1" || lowered == "[::1]" || lowered == "localhost";
    if (plain && !thisMachine && !settings.allowInsecureServer) {
        return "settings: \"serverUrl\" is a plain http:// address of another machine, on which sign-in tokens "
               "would travel unprotected; use https://, or set \"allowInsecureServer\" to true";
    }
    return std::nullopt;
}

SettingsLoad loadSettings(const std::filesystem::path& file) {
    std::string error;
    auto bytes = engine::readFile(file, kMaxSettingsFileBytes, &error);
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

bool resolveSignInTokenKey(Settings& settings, const std::filesystem::path& keyFile, engine::Log& log,
                           std::string* error) {
    if (!settings.signInTokenKey.empty()) return true;

    if (auto bytes = engine::readKeptFile(keyFile, kMaxKeyFileBytes, log, "settings")) {
        std::string text(bytes->begin(), bytes->end());
        if (isKeyText(text)) {
            settings.signInTokenKey = std::move(text);
            return true;
        }
        // Kept for a person to look at; players signed in with the old key sign in again.
        const std::filesystem::path aside = keyFile.string() + ".damaged";
        std::error_code ec;
        std::filesystem::rename(keyFile, aside, ec);
        log.warning(
            "settings: the sign-in key {} is damaged ({} bytes); {}, and a new key is made",
            engine::quote(keyFile.string()), text.size(),
            ec ? "it cannot be set aside (" + ec.message() + ")" : "set aside as " + engine::quote(aside.string()));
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
