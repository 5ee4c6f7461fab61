/*
 * Plays an identity provider over HTTP: it publishes one RSA key per provider name and signs a
 * token for whatever name and e-mail a request states, without asking for proof. Opening loads or
 * makes the keys, and the request handler then picks one by the path. The trust configuration is
 * built from the same key document that the keys route serves, and takes issuer and audience from
 * where the tokens take them, so the two agree.
 */
#include "server/auth/DevIdentityProvider.h"

#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <cctype>

#include "platform/signin/AccountChecks.h"
#include "platform/signin/RandomHex.h"
#include "server/auth/CompactJwt.h"
#include "server/auth/IdTokens.h"
#include "server/auth/KeyFile.h"
#include "server/http/Responses.h"

namespace server::auth {

namespace {

using nlohmann::json;
namespace bhttp = boost::beast::http;

// Each name is a path segment, part of a key file's name, the end of an issuer and a key in the
// trust configuration, so renaming one brings a new signing key and a new issuer.
constexpr std::string_view kProviders[] = {"google", "facebook"};
constexpr std::string_view kPrefix = "/dev-idp/";
constexpr std::size_t kMaxName = 100;
constexpr std::size_t kMaxEmail = 254;
constexpr std::size_t kMaxBody = 16 * 1024;

std::string lowerCase(std::string_view text) {
    std::string out(text);
    // The unsigned char matters: std::tolower is undefined for negative values, which bytes above
    // 0x7f are where char is signed.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// Without the cast, UTF-8 bytes from 0x80 up could be negative and count as below 0x20.
bool hasControlCharacters(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// A wrong type reads like a missing field: a number as "name" is refused as empty, while one as
// "picture" just leaves the picture out.
std::string textField(const json& body, const char* key) {
    const auto it = body.find(key);
    return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

std::optional<DevIdentityProvider> DevIdentityProvider::open(const std::filesystem::path& keysFolder, engine::Log& log,
                                                             std::string* error) {
    std::map<std::string, TokenKey, std::less<>> keys;
    for (std::string_view provider : kProviders) {
        auto key = KeyFile::loadOrCreate(keysFolder / ("dev-idp-" + std::string(provider) + ".pem"),
                                         KeyAlgorithm::RS256, log, error);
        if (!key) return std::nullopt;
        keys.emplace(std::string(provider), std::move(*key));
    }
    log.warning("the development identity provider is on: anyone who reaches this server can sign in as anyone");
    return DevIdentityProvider(std::move(keys));
}

std::string DevIdentityProvider::issuerFor(std::string_view provider) {
    return "lumapip-dev-idp-" + std::string(provider);
}

std::string DevIdentityProvider::subjectFor(std::string_view email) {
    // Digits, as both providers' ids are; e-mail addresses differing only in case are one person.
    const std::string normalised = lowerCase(email);
    std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
    SHA256(reinterpret_cast<const unsigned char*>(normalised.data()), normalised.size(), digest.data());
    std::string subject;
    // Each digest byte gives one digit, 47 giving '7' for example, so the loop stops after 21 of
    // the 32 bytes and cannot run past the digest.
    for (std::size_t i = 0; subject.size() < 21; ++i) subject += static_cast<char>('0' + digest[i] % 10);
    return subject;
}

json DevIdentityProvider::keysDocument(std::string_view provider) const {
    const auto found = keys_.find(provider);
    if (found == keys_.end()) return json{{"keys", json::array()}};
    return json{{"keys", json::array({found->second.toJwk()})}};
}

TrustedProviders DevIdentityProvider::trusted() const {
    json configuration = json::object();
    for (const auto& [provider, key] : keys_) {
        configuration[provider] = {
            {"issuer", issuerFor(provider)}, {"audience", audience}, {"jwks", keysDocument(provider)}};
    }
    std::string error;
    auto providers = TrustedProviders::parse(configuration, &error);
    // The configuration is built right here and not by a user, so a refusal is a programming error
    // and is thrown.
    if (!providers) throw std::logic_error("the development identity provider's keys do not read back: " + error);
    return std::move(*providers);
}

std::string DevIdentityProvider::issue(std::string_view provider, std::string_view name, std::string_view email,
                                       std::string_view picture, std::chrono::system_clock::time_point now) const {
    // at() throws for a provider without a key; handle() checks the name before it calls this.
    const TokenKey& key = keys_.at(std::string(provider));
    const std::int64_t issuedAt = unixSeconds(now);
    // The subject rests on the e-mail alone, so one address has the same "sub" at both providers
    // and only "iss" tells them apart. Issued at 1000, the token expires at 4600. The random "jti"
    // keeps two tokens of the same second different, since an RS256 signature adds no randomness.
    json claims = {{"iss", issuerFor(provider)},
                   {"aud", audience},
                   {"sub", subjectFor(email)},
                   {"iat", issuedAt},
                   {"exp", issuedAt + tokenLifetime.count()},
                   {"name", name},
                   {"email", email},
                   {"jti", platform::randomHex(16)}};
    if (!picture.empty()) claims["picture"] = picture;
    return CompactJwt::sign(claims, key);
}

std::optional<http::Response> DevIdentityProvider::handle(const http::Request& request, engine::Log& log,
                                                          std::chrono::system_clock::time_point now) const {
    std::string_view target = request.target();
    target = target.substr(0, target.find('?'));
    if (!target.starts_with(kPrefix)) return std::nullopt;
    const std::string_view rest = target.substr(kPrefix.size());
    const auto slash = rest.find('/');
    // For "/dev-idp/google/token?x=1" the rest is "google/token", cut at its first slash.
    // "/dev-idp/google" has no action and is left to the caller, while "/dev-idp/google/keys/" has
    // the action "keys/" and gets a 404.
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view provider = rest.substr(0, slash);
    const std::string_view action = rest.substr(slash + 1);
    if (keys_.find(provider) == keys_.end() || (action != "keys" && action != "token")) {
        return http::errorResponse(request, http::Status::not_found, "no such development provider route");
    }

    if (action == "keys") {
        if (request.method() != bhttp::verb::get) {
            return http::errorResponse(request, http::Status::method_not_allowed, "the keys are read with GET");
        }
        return http::jsonResponse(request, http::Status::ok, keysDocument(provider));
    }
    if (request.method() != bhttp::verb::post) {
        return http::errorResponse(request, http::Status::method_not_allowed, "a token is asked for with POST");
    }
    if (request.body().size() > kMaxBody) {
        return http::errorResponse(request, http::Status::payload_too_large, "the request body is too large");
    }
    const json body = json::parse(request.body(), nullptr, false);
    if (!body.is_object()) {
        log.warning("development provider: a token request whose body is not a JSON object");
        return http::errorResponse(request, http::Status::bad_request, "the body must be a JSON object");
    }
    const std::string name = textField(body, "name");
    const std::string email = textField(body, "email");
    const std::string picture = textField(body, "picture");
    std::string problem;
    // Sizes count bytes, not characters: 100 bytes hold 50 letters of two bytes each. The first
    // problem found is the one reported.
    if (name.empty() || name.size() > kMaxName || hasControlCharacters(name)) {
        problem = "\"name\" must be a text of 1 to 100 bytes without control characters";
    } else if (email.size() > kMaxEmail || !platform::looksLikeEmail(email)) {
        problem = "\"email\" must be an e-mail address";
    } else if (picture.size() > 2048 || hasControlCharacters(picture)) {
        problem = "\"picture\" must be an address of at most 2048 bytes";
    }
    if (!problem.empty()) {
        // The problem is one of the fixed texts above, so what the person sent stays out of the
        // log.
        log.warning("development provider: a token request refused: {}", problem);
        return http::errorResponse(request, http::Status::bad_request, problem);
    }
    return http::jsonResponse(request, http::Status::ok, json{{"token", issue(provider, name, email, picture, now)}});
}

}  // namespace server::auth
