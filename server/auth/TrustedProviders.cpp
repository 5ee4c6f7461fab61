/*
 * Reads which identity providers are trusted from JSON and checks their tokens against that.
 * parse() is all or nothing: one bad entry or key refuses the whole configuration, so verify()
 * only meets providers with at least one issuer, audience and key. verify() finds the provider by
 * the caller's name for it, then checks signature, issuer, audience and times in that order, and
 * copies the profile out only at the end. Each refusal returns at once with its reason.
 */
#include "server/auth/TrustedProviders.h"

#include <algorithm>

#include "server/auth/CompactJwt.h"
#include "server/auth/IdTokens.h"

// Index
//   reading the configuration
//   checking a provider's token

namespace server::auth {

namespace {

using nlohmann::json;

// The refusal text in parse() spells these names out again, so a new provider must be added in
// both places.
constexpr std::string_view kKnownProviders[] = {"google", "facebook"};

// Longest profile values kept; a token with longer ones is refused rather than cut.
constexpr std::size_t kMaxSubject = 255;
// These limits count bytes, not characters: a name of 100 three-byte UTF-8 characters is 300 bytes
// long and is refused.
constexpr std::size_t kMaxName = 256;
constexpr std::size_t kMaxEmail = 320;
constexpr std::size_t kMaxPicture = 2048;

// Brings "one text or a list" to a list: "a" gives {"a"}, and ["a","b"] gives both. An empty list,
// an empty text or a single item of another type, as in ["a", 5], spoils the whole value. Empty
// texts must not get through, since an empty configured issuer would match an empty claim.
std::optional<std::vector<std::string>> texts(const json& value) {
    std::vector<std::string> out;
    if (value.is_string()) {
        out.push_back(value.get<std::string>());
    } else if (value.is_array()) {
        for (const json& item : value) {
            if (!item.is_string()) return std::nullopt;
            out.push_back(item.get<std::string>());
        }
    } else {
        return std::nullopt;
    }
    if (out.empty() || std::any_of(out.begin(), out.end(), [](const std::string& t) { return t.empty(); })) {
        return std::nullopt;
    }
    return out;
}

// Text that is stored and shown: no control characters (a NUL would cut it short in the
// database, a newline could forge a log line).
bool isPlainText(std::string_view text) {
    // The cast keeps UTF-8 text acceptable: where char is signed, a byte such as 0xC3 would be
    // negative and count as below 0x20.
    return std::none_of(text.begin(), text.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

bool contains(const std::vector<std::string>& list, std::string_view value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

// --- reading the configuration ---

bool TrustedProviders::isKnownProvider(std::string_view name) {
    return std::find(std::begin(kKnownProviders), std::end(kKnownProviders), name) != std::end(kKnownProviders);
}

std::optional<TrustedProviders> TrustedProviders::parse(const json& configuration, std::string* error) {
    auto refuse = [&](std::string reason) -> std::optional<TrustedProviders> {
        if (error) *error = std::move(reason);
        return std::nullopt;
    };
    if (!configuration.is_object()) return refuse("the trusted providers are not a JSON object");
    TrustedProviders result;
    for (const auto& [name, entry] : configuration.items()) {
        if (!isKnownProvider(name)) return refuse("unknown provider \"" + name + "\" (known: google, facebook)");
        if (!entry.is_object()) return refuse(name + ": not a JSON object");
        // Unknown keys are refused by name, so a slip such as "audiences" is reported as itself
        // and not as a missing "audience".
        for (const auto& [key, value] : entry.items()) {
            if (key != "issuer" && key != "audience" && key != "jwks")
                return refuse(name + ": unknown key \"" + key + "\"");
        }
        TrustedProvider provider;
        // A missing member becomes a JSON null, which texts() refuses like any wrong type, so both
        // cases share one message.
        auto issuers = texts(entry.value("issuer", json()));
        if (!issuers) return refuse(name + ": \"issuer\" must be a text or a list of texts");
        auto audiences = texts(entry.value("audience", json()));
        if (!audiences) return refuse(name + ": \"audience\" must be a text or a list of texts");
        provider.issuers = std::move(*issuers);
        provider.audiences = std::move(*audiences);
        const json jwks = entry.value("jwks", json());
        // The order of the tests matters: indexing a const JSON object with a key it lacks is
        // undefined, so contains() must come before jwks["keys"].
        if (!jwks.is_object() || !jwks.contains("keys") || !jwks["keys"].is_array() || jwks["keys"].empty()) {
            return refuse(name + ": \"jwks\" must be {\"keys\": [...]} with at least one key");
        }
        for (const json& jwk : jwks["keys"]) {
            std::string keyError;
            auto key = TokenKey::fromJwk(jwk, &keyError);
            if (!key) return refuse(name + ": " + keyError);
            provider.keys.push_back(std::move(*key));
        }
        result.providers_.insert_or_assign(name, std::move(provider));
    }
    return result;
}

// Replaces a provider as a whole and does not join its lists: if both configurations hold
// "google", only the issuers, audiences and keys of `other` remain. It is taken by value so that
// its entries, whose keys cannot be copied, can be moved out.
void TrustedProviders::merge(TrustedProviders other) {
    for (auto& [name, provider] : other.providers_) providers_.insert_or_assign(name, std::move(provider));
}

std::vector<std::string> TrustedProviders::names() const {
    std::vector<std::string> out;
    // The map is sorted by name, so "facebook" comes before "google".
    for (const auto& entry : providers_) out.push_back(entry.first);
    return out;
}

// --- checking a provider's token ---

ProviderTokenCheck TrustedProviders::verify(std::string_view providerName, std::string_view token,
                                            std::chrono::system_clock::time_point now) const {
    auto refuse = [](std::string reason) { return ProviderTokenCheck{std::nullopt, std::move(reason)}; };
    const auto found = providers_.find(providerName);
    if (found == providers_.end()) return refuse("this server trusts no provider by that name");
    const TrustedProvider& provider = found->second;
    if (token.empty()) return refuse("no token");

    std::string error;
    const auto jwt = CompactJwt::parse(token, &error);
    if (!jwt) return refuse(error);

    // The header's key id picks the key; a token without one is tried against each.
    const std::string kid = [&] {
        const auto it = jwt->header.find("kid");
        return it != jwt->header.end() && it->is_string() ? it->get<std::string>() : std::string();
    }();
    // The key id only narrows the choice; the signature must still match. A token naming an id not
    // in the configuration is refused without trying the other keys, so a provider's new key must
    // be configured before its tokens are accepted.
    const bool signedByProvider = std::any_of(provider.keys.begin(), provider.keys.end(), [&](const TokenKey& key) {
        return (kid.empty() || key.id() == kid) && jwt->signedBy(key);
    });
    if (!signedByProvider) return refuse("the signature is not one of the provider's keys");
    if (!contains(provider.issuers, jwt->textClaim("iss"))) return refuse("the token comes from another issuer");

    const json aud = jwt->claims.value("aud", json());
    const auto audiences = texts(aud);
    // One audience in common is enough: a token for ["x", "ours"] passes when "ours" is
    // configured. A missing or malformed "aud" is refused too.
    if (!audiences || std::none_of(audiences->begin(), audiences->end(),
                                   [&](const std::string& a) { return contains(provider.audiences, a); })) {
        return refuse("the token is for another audience");
    }

    const json exp = jwt->claims.value("exp", json());
    if (!exp.is_number_integer()) return refuse("the token has no expiry");
    const std::int64_t seconds = unixSeconds(now);
    // No clock skew is granted here: with an expiry of 1000 the token passes at 999 and is refused
    // at 1000.
    if (exp.get<std::int64_t>() <= seconds) return refuse("the token has expired");
    for (const char* notBefore : {"iat", "nbf"}) {
        const json value = jwt->claims.value(notBefore, json());
        // The issuer's clock may run ahead by the allowed 60 seconds: at 1000 a value of 1060
        // passes and 1061 is refused. Unlike "exp", neither claim has to be present.
        if (value.is_number_integer() && value.get<std::int64_t>() > seconds + allowedClockSkewSeconds) {
            return refuse("the token is not valid yet");
        }
    }

    ProviderIdentity identity;
    identity.provider = std::string(providerName);
    identity.subject = jwt->textClaim("sub");
    identity.name = jwt->textClaim("name");
    identity.email = jwt->textClaim("email");
    identity.picture = jwt->textClaim("picture");
    // Only the subject is required; name, email and picture may stay empty.
    if (identity.subject.empty()) return refuse("the token names no subject");
    if (identity.subject.size() > kMaxSubject || identity.name.size() > kMaxName || identity.email.size() > kMaxEmail ||
        identity.picture.size() > kMaxPicture) {
        return refuse("the token's profile is too long");
    }
    // The subject is held to the same rule as the display fields, since it is handed on with them.
    for (const std::string* value : {&identity.subject, &identity.name, &identity.email, &identity.picture}) {
        if (!isPlainText(*value)) return refuse("the token's profile holds control characters");
    }
    return {std::move(identity), {}};
}

}  // namespace server::auth
