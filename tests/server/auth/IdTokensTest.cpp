#include <gtest/gtest.h>

#include "platform/auth/Base64Url.h"
#include "server/auth/CompactJwt.h"
#include "server/auth/IdTokens.h"

namespace {

using namespace server::auth;
using nlohmann::json;
using std::chrono::seconds;

const std::chrono::system_clock::time_point kNow{seconds(1'700'000'000)};

json goodClaims() {
    return {{"iss", IdTokens::issuer},
            {"aud", IdTokens::audience},
            {"sub", "uid1"},
            {"iat", 1'700'000'000},
            {"exp", 1'700'003'600}};
}

// One token of each kind a route may be handed, and the verdict it must get.
TEST(IdTokens, EachKindOfTokenGetsItsVerdict) {
    const IdTokens tokens(TokenKey::generateEd25519(), seconds(3600));
    const TokenKey otherKey = TokenKey::generateEd25519();
    auto with = [](const char* key, json value) {
        json claims = goodClaims();
        claims[key] = std::move(value);
        return claims;
    };
    const std::string good = tokens.issue({"uid1", "Ada", "ada@example.com"}, kNow);
    // The claims of a good token swapped for others, its signature kept.
    const std::string altered = [&] {
        const auto firstDot = good.find('.');
        const auto lastDot = good.rfind('.');
        return good.substr(0, firstDot + 1) + platform::base64UrlEncode(with("sub", "someoneElse").dump()) +
               good.substr(lastDot);
    }();
    json noneHeader = {{"alg", "none"}, {"typ", "JWT"}};
    const std::string unsigned_ =
        platform::base64UrlEncode(noneHeader.dump()) + "." + platform::base64UrlEncode(goodClaims().dump()) + ".";

    struct Case {
        const char* name;
        std::string token;
        TokenVerdict verdict;
    };
    const Case cases[] = {
        {"good", good, TokenVerdict::Accepted},
        {"signed by another key", CompactJwt::sign(goodClaims(), otherKey), TokenVerdict::Forged},
        {"claims altered", altered, TokenVerdict::Forged},
        {"alg none", unsigned_, TokenVerdict::Forged},
        {"other issuer", CompactJwt::sign(with("iss", "someone"), tokens.key()), TokenVerdict::Forged},
        {"other audience", CompactJwt::sign(with("aud", "other-app"), tokens.key()), TokenVerdict::Forged},
        {"expired", CompactJwt::sign(with("exp", 1'700'000'000), tokens.key()), TokenVerdict::Expired},
        {"issued in the future", CompactJwt::sign(with("iat", 1'700'000'100), tokens.key()), TokenVerdict::Malformed},
        {"no uid", CompactJwt::sign(with("sub", ""), tokens.key()), TokenVerdict::Malformed},
        {"expiry as text", CompactJwt::sign(with("exp", "1800000000"), tokens.key()), TokenVerdict::Malformed},
        {"two parts", "abc.def", TokenVerdict::Malformed},
        {"four parts", good + ".x", TokenVerdict::Malformed},
        {"not base64url", "a$b.c.d", TokenVerdict::Malformed},
        {"parts not JSON", "YWJj.YWJj.YWJj", TokenVerdict::Malformed},
        {"too long", std::string(CompactJwt::maxLength + 1, 'a'), TokenVerdict::Malformed},
        {"none", "", TokenVerdict::Missing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const IdTokenCheck check = tokens.verify(c.token, kNow);
        EXPECT_EQ(check.verdict, c.verdict);
        if (c.verdict == TokenVerdict::Accepted) {
            EXPECT_EQ(check.uid, "uid1");
            EXPECT_EQ(check.expiresAt, 1'700'003'600);
        } else {
            EXPECT_EQ(check.uid, "");
            EXPECT_FALSE(check.reason.empty());
            if (!c.token.empty()) {
                EXPECT_EQ(check.reason.find(c.token), std::string::npos);
            }
        }
    }
}

// Another server process holds only the public key, as published, and accepts the token.
TEST(IdTokens, ThePublicKeyAloneVerifies) {
    const IdTokens signer(TokenKey::generateEd25519(), seconds(3600));
    std::string error;
    auto publicKey = TokenKey::fromJwk(signer.key().toJwk(), &error);
    ASSERT_TRUE(publicKey) << error;
    EXPECT_FALSE(publicKey->canSign());
    const IdTokens verifier(std::move(*publicKey), seconds(3600));
    const std::string token = signer.issue({"uid7", "", ""}, kNow);
    EXPECT_EQ(verifier.verify(token, kNow).uid, "uid7");
    EXPECT_EQ(verifier.verify(token, kNow + seconds(3600)).verdict, TokenVerdict::Expired);
    EXPECT_THROW(verifier.issue({"uid7", "", ""}, kNow), std::logic_error);
}

// A key written as PEM reads back as the same key: its tokens stay good across a restart.
TEST(IdTokens, APrivatePemReadsBackAsTheSameKey) {
    for (KeyAlgorithm algorithm : {KeyAlgorithm::EdDSA, KeyAlgorithm::RS256}) {
        const TokenKey key = algorithm == KeyAlgorithm::EdDSA ? TokenKey::generateEd25519() : TokenKey::generateRsa();
        SCOPED_TRACE(std::string(key.algorithmName()));
        auto again = TokenKey::fromPrivatePem(key.toPrivatePem());
        ASSERT_TRUE(again);
        EXPECT_EQ(again->id(), key.id());
        EXPECT_TRUE(key.verify("bytes", again->sign("bytes")));
    }
    EXPECT_FALSE(TokenKey::fromPrivatePem("-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n"));
    EXPECT_FALSE(TokenKey::fromPrivatePem(""));
}

}  // namespace
