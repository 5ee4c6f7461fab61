/*
 * Turns sign-in claims into a signed text token and reads such a text back into claims. Signing
 * encodes header and claims as JSON and appends a keyed digest of the joined text; checking
 * recomputes that digest over the received text before it parses any JSON. The claims are then
 * compared with the caller's expectations and the given time. The first check that fails decides
 * the reason returned.
 */
#include "platform/auth/SignInToken.h"

#include <array>
#include <cstdint>

#include <fmt/format.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <nlohmann/json.hpp>

#include "platform/JsonText.h"
#include "platform/auth/Base64Url.h"

// Index
//   the signature
//   sign / verify

namespace platform {

namespace {

using nlohmann::json;

// --- the signature ---

std::string signature(std::string_view signedPart, std::string_view key) {
    // The buffer fits the largest digest OpenSSL produces; SHA-256 fills 32 bytes of it, and HMAC
    // stores that count in length. The bytes may include zeros, so the string is built with an
    // explicit length.
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(signedPart.data()), signedPart.size(), digest.data(), &length);
    return std::string(reinterpret_cast<const char*>(digest.data()), length);
}

// A missing or non-integer member counts as 0. For "exp" that means expired at any present-day
// time; for "iat" it passes the check against future dates.
std::int64_t number(const json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_number_integer() ? it->get<std::int64_t>() : 0;
}

SignInTokenCheck refused(std::string reason) { return {std::nullopt, std::move(reason)}; }

}  // namespace

// --- sign / verify ---

std::string SignInToken::sign(const SignInClaims& claims, std::string_view key) {
    const json header = {{"alg", "HS256"}, {"typ", "JWT"}};
    const json body = {{"kind", claims.kind},
                       {"iss", claims.issuer},
                       {"aud", claims.audience},
                       {"sub", claims.subject},
                       {"email", claims.email},
                       {"name", claims.name},
                       {"given_name", claims.givenName},
                       {"picture", claims.picture},
                       {"iat", claims.issuedAt},
                       {"exp", claims.expiresAt},
                       {"jti", claims.nonce}};
    // The digest covers the encoded text including the dot, so verify can check it without
    // rebuilding JSON. Invalid UTF-8 in a claim is replaced, because dump would throw with its
    // default handler.
    const std::string signedPart = base64UrlEncode(header.dump()) + "." +
                                   base64UrlEncode(body.dump(-1, ' ', false, json::error_handler_t::replace));
    return signedPart + "." + base64UrlEncode(signature(signedPart, key));
}

SignInTokenCheck SignInToken::verify(std::string_view token, std::string_view key, std::string_view kind,
                                     std::string_view issuer, std::string_view audience,
                                     std::chrono::system_clock::time_point now) {
    if (key.empty()) return refused("no sign-in key to check tokens with");
    if (token.empty()) return refused("no token");
    if (token.size() > maxLength) return refused(fmt::format("a token of {} characters is too long", token.size()));

    const auto firstDot = token.find('.');
    const auto lastDot = token.rfind('.');
    // Refuses a text with no dot or just one. In "aa.bb.cc" the dots are at 2 and 5, so signedPart
    // is "aa.bb" and the signature starts at 6.
    if (firstDot == std::string_view::npos || firstDot == lastDot) return refused("not a sign-in token");
    const std::string_view signedPart = token.substr(0, lastDot);
    const auto given = base64UrlDecode(token.substr(lastDot + 1));
    const std::string expected = signature(signedPart, key);
    // The sizes must agree first, because CRYPTO_memcmp reads expected.size() bytes from both
    // sides. Its running time does not reveal where they differ.
    if (!given || given->size() != expected.size() ||
        CRYPTO_memcmp(given->data(), expected.data(), expected.size()) != 0) {
        return refused("the signature does not match (forged or altered)");
    }

    // Signed by us: what follows only reads what this machine wrote, but checks it all the same.
    const auto headerText = base64UrlDecode(token.substr(0, firstDot));
    const auto bodyText = base64UrlDecode(token.substr(firstDot + 1, lastDot - firstDot - 1));
    if (!headerText || !bodyText) return refused("not a sign-in token");
    // Exceptions are off: broken JSON gives a discarded value, which fails the is_object test
    // below.
    const json header = json::parse(*headerText, nullptr, false);
    const json body = json::parse(*bodyText, nullptr, false);
    if (!header.is_object() || !body.is_object()) return refused("not a sign-in token");
    if (jsonText(header, "alg") != "HS256") return refused("the token is not signed with HMAC-SHA256");

    SignInClaims claims;
    claims.kind = jsonText(body, "kind");
    claims.issuer = jsonText(body, "iss");
    claims.audience = jsonText(body, "aud");
    claims.subject = jsonText(body, "sub");
    claims.email = jsonText(body, "email");
    claims.name = jsonText(body, "name");
    claims.givenName = jsonText(body, "given_name");
    claims.picture = jsonText(body, "picture");
    claims.issuedAt = number(body, "iat");
    claims.expiresAt = number(body, "exp");
    claims.nonce = jsonText(body, "jti");

    if (claims.kind != kind) {
        return refused(fmt::format("a {} token was given where a {} token belongs",
                                   claims.kind.empty() ? "kindless" : claims.kind, kind));
    }
    if (claims.issuer != issuer) return refused("the token comes from another issuer");
    if (claims.audience != audience) return refused("the token was issued for another client");
    if (claims.subject.empty()) return refused("the token names no account");
    const std::int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    // An exp of 1000 is accepted at 999 and refused at 1000. At 1000 an iat of 1060 still passes,
    // while 1061 is refused.
    if (seconds >= claims.expiresAt) return refused("the token has expired");
    if (claims.issuedAt > seconds + allowedClockSkewSeconds) return refused("the token was issued in the future");
    return {std::move(claims), {}};
}

}  // namespace platform
