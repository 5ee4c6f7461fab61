/*
 * Issues signed tokens for players and judges the ones that come back, with the same key, issuer
 * and audience on both sides. Checking needs no database: it goes from form to signature, then to
 * issuer, audience and times, and the first failure sets the verdict. The caller passes the time
 * in, and both sides count it in whole seconds.
 */
#include "server/auth/IdTokens.h"

#include <nlohmann/json.hpp>

#include "server/auth/CompactJwt.h"

namespace server::auth {

using nlohmann::json;

std::int64_t unixSeconds(std::chrono::system_clock::time_point time) {
    // The fraction is cut off: 1000.9 seconds becomes 1000.
    return std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
}

IdTokens::IdTokens(TokenKey key, std::chrono::seconds lifetime) : key_(std::move(key)), lifetime_(lifetime) {}

std::string IdTokens::issue(const IdTokenHolder& holder, std::chrono::system_clock::time_point now) const {
    const std::int64_t issuedAt = unixSeconds(now);
    // verify() neither needs nor returns the name and e-mail, but it refuses a token whose uid is
    // empty.
    const json claims = {{"iss", issuer},
                         {"aud", audience},
                         {"sub", holder.uid},
                         {"iat", issuedAt},
                         {"exp", issuedAt + lifetime_.count()},
                         {"name", holder.displayName},
                         {"email", holder.email}};
    return CompactJwt::sign(claims, key_);
}

IdTokenCheck IdTokens::verify(std::string_view token, std::chrono::system_clock::time_point now) const {
    auto refuse = [](TokenVerdict verdict, std::string reason) {
        IdTokenCheck check;
        check.verdict = verdict;
        check.reason = std::move(reason);
        return check;
    };
    if (token.empty()) return refuse(TokenVerdict::Missing, "no token");
    std::string error;
    const auto jwt = CompactJwt::parse(token, &error);
    if (!jwt) return refuse(TokenVerdict::Malformed, error);
    // The signature comes before the claims are judged, so an old token signed with another key is
    // Forged, not Expired.
    if (!jwt->signedBy(key_)) return refuse(TokenVerdict::Forged, "the signature is not this server's");
    const json& claims = jwt->claims;
    if (jwt->textClaim("iss") != issuer) return refuse(TokenVerdict::Forged, "the token comes from another issuer");
    if (jwt->textClaim("aud") != audience) return refuse(TokenVerdict::Forged, "the token is for another audience");

    // A missing claim becomes null and fails the type checks below, as a fractional time does.
    const json sub = claims.value("sub", json());
    const json exp = claims.value("exp", json());
    const json iat = claims.value("iat", json());
    if (!sub.is_string() || sub.get<std::string>().empty() || !exp.is_number_integer() || !iat.is_number_integer()) {
        return refuse(TokenVerdict::Malformed, "the token lacks its uid or times");
    }
    const std::int64_t seconds = unixSeconds(now);
    // With the clock at 1000, an "exp" of 1000 has expired and 1001 is still good; the leeway is
    // for "iat" alone, which may be up to 1060.
    if (exp.get<std::int64_t>() <= seconds) return refuse(TokenVerdict::Expired, "the token has expired");
    if (iat.get<std::int64_t>() > seconds + allowedClockSkewSeconds) {
        return refuse(TokenVerdict::Malformed, "the token was issued in the future");
    }
    IdTokenCheck check;
    check.verdict = TokenVerdict::Accepted;
    check.uid = sub.get<std::string>();
    check.expiresAt = exp.get<std::int64_t>();
    return check;
}

}  // namespace server::auth
