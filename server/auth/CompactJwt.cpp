/*
 * Signing and checking both work on one string, "header.claims": the signature is computed over
 * it, and parsing keeps it exactly as it arrived, since writing the JSON out again could change
 * its bytes. Parsing proves nothing about who made a token, so a caller must pass the signature
 * check before believing a claim.
 */
#include "server/auth/CompactJwt.h"

#include "platform/auth/Base64Url.h"

namespace server::auth {

using nlohmann::json;
using platform::base64UrlDecode;
using platform::base64UrlEncode;

std::string CompactJwt::sign(const json& claims, const TokenKey& key) {
    const json header = {{"alg", key.algorithmName()}, {"typ", "JWT"}, {"kid", key.id()}};
    // Invalid UTF-8 in a claim, such as a name, becomes the replacement character; the default
    // handler would throw.
    const std::string signedPart = base64UrlEncode(header.dump()) + "." +
                                   base64UrlEncode(claims.dump(-1, ' ', false, json::error_handler_t::replace));
    return signedPart + "." + base64UrlEncode(key.sign(signedPart));
}

std::optional<CompactJwt> CompactJwt::parse(std::string_view token, std::string* error) {
    auto refuse = [&](const char* reason) -> std::optional<CompactJwt> {
        if (error) *error = reason;
        return std::nullopt;
    };
    if (token.size() > maxLength) return refuse("the token is too long");
    const auto firstDot = token.find('.');
    const auto lastDot = token.rfind('.');
    // In "a.b.c" the dots are at 1 and 3, and the search from 2 finds 3, the last one; with a
    // fourth part it finds an earlier dot.
    if (firstDot == std::string_view::npos || firstDot == lastDot || token.find('.', firstDot + 1) != lastDot) {
        return refuse("the token is not three parts");
    }
    const auto headerText = base64UrlDecode(token.substr(0, firstDot));
    const auto claimsText = base64UrlDecode(token.substr(firstDot + 1, lastDot - firstDot - 1));
    auto signature = base64UrlDecode(token.substr(lastDot + 1));
    if (!headerText || !claimsText || !signature) return refuse("the token is not base64url");

    CompactJwt jwt;
    // With exceptions off, bad JSON gives a discarded value, which is not an object and so is
    // refused below.
    jwt.header = json::parse(*headerText, nullptr, false);
    jwt.claims = json::parse(*claimsText, nullptr, false);
    if (!jwt.header.is_object() || !jwt.claims.is_object()) return refuse("the token's parts are not JSON objects");
    jwt.signedPart = std::string(token.substr(0, lastDot));
    jwt.signature = std::move(*signature);
    return jwt;
}

std::string CompactJwt::textClaim(const char* name) const {
    const auto it = claims.find(name);
    return it != claims.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool CompactJwt::signedBy(const TokenKey& key) const {
    const auto alg = header.find("alg");
    // The key decides the algorithm and the header must agree, so a token cannot choose how it is
    // checked.
    if (alg == header.end() || !alg->is_string() || *alg != key.algorithmName()) return false;
    return key.verify(signedPart, signature);
}

}  // namespace server::auth
