#include <gtest/gtest.h>

#include "server/auth/CompactJwt.h"
#include "server/auth/TrustedProviders.h"

namespace {

using namespace server::auth;
using nlohmann::json;
using std::chrono::seconds;

const std::chrono::system_clock::time_point kNow{seconds(1'700'000'000)};

json providerEntry(const TokenKey& key) {
    return {{"issuer", json::array({"https://accounts.example", "accounts.example"})},
            {"audience", "our-client-id"},
            {"jwks", {{"keys", json::array({key.toJwk()})}}}};
}

json goodClaims() {
    return {{"iss", "accounts.example"},
            {"aud", "our-client-id"},
            {"sub", "10769150350006150715113082367"},
            {"iat", 1'699'999'990},
            {"exp", 1'700'003'590},
            {"name", "Ada Lovelace"},
            {"email", "ada@example.com"},
            {"picture", "https://pictures.example/ada.png"}};
}

// Each way a provider token can be wrong, for both kinds of key providers publish.
TEST(TrustedProviders, EachKindOfProviderTokenGetsItsVerdict) {
    for (KeyAlgorithm algorithm : {KeyAlgorithm::RS256, KeyAlgorithm::EdDSA}) {
        const TokenKey key = algorithm == KeyAlgorithm::EdDSA ? TokenKey::generateEd25519() : TokenKey::generateRsa();
        SCOPED_TRACE(std::string(key.algorithmName()));
        std::string error;
        const auto providers = TrustedProviders::parse(json{{"google", providerEntry(key)}}, &error);
        ASSERT_TRUE(providers) << error;
        const TokenKey stranger =
            key.algorithm() == KeyAlgorithm::RS256 ? TokenKey::generateRsa() : TokenKey::generateEd25519();
        auto with = [](const char* name, json value) {
            json claims = goodClaims();
            claims[name] = std::move(value);
            return claims;
        };
        auto without = [](const char* name) {
            json claims = goodClaims();
            claims.erase(name);
            return claims;
        };
        struct Case {
            const char* name;
            std::string provider;
            std::string token;
            bool accepted;
        };
        const Case cases[] = {
            {"good", "google", CompactJwt::sign(goodClaims(), key), true},
            {"audience among several", "google",
             CompactJwt::sign(with("aud", json::array({"x", "our-client-id"})), key), true},
            {"no picture", "google", CompactJwt::sign(without("picture"), key), true},
            {"signed by a stranger", "google", CompactJwt::sign(goodClaims(), stranger), false},
            {"another provider's name", "facebook", CompactJwt::sign(goodClaims(), key), false},
            {"other issuer", "google", CompactJwt::sign(with("iss", "evil.example"), key), false},
            {"other audience", "google", CompactJwt::sign(with("aud", "their-client-id"), key), false},
            {"expired", "google", CompactJwt::sign(with("exp", 1'700'000'000), key), false},
            {"no expiry", "google", CompactJwt::sign(without("exp"), key), false},
            {"not valid yet", "google", CompactJwt::sign(with("nbf", 1'700'000'500), key), false},
            {"no subject", "google", CompactJwt::sign(without("sub"), key), false},
            {"a NUL in the name", "google", CompactJwt::sign(with("name", std::string("Ada\0x", 5)), key), false},
            {"a newline in the e-mail", "google", CompactJwt::sign(with("email", "a@b\nforged line"), key), false},
            {"a name too long", "google", CompactJwt::sign(with("name", std::string(300, 'a')), key), false},
            {"malformed", "google", "not.a.token", false},
            {"none", "google", "", false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const ProviderTokenCheck check = providers->verify(c.provider, c.token, kNow);
            EXPECT_EQ(check.identity.has_value(), c.accepted) << check.reason;
            if (!c.accepted && !c.token.empty()) {
                EXPECT_EQ(check.reason.find(c.token), std::string::npos);
            }
        }
        const auto identity = providers->verify("google", CompactJwt::sign(goodClaims(), key), kNow).identity;
        ASSERT_TRUE(identity);
        EXPECT_EQ(identity->subject, "10769150350006150715113082367");
        EXPECT_EQ(identity->name, "Ada Lovelace");
        EXPECT_EQ(identity->email, "ada@example.com");
        EXPECT_EQ(identity->picture, "https://pictures.example/ada.png");
    }
}

// A configuration that is wrong is refused with a reason that names the provider and the key.
TEST(TrustedProviders, AWrongConfigurationIsRefusedNamingWhatIsWrong) {
    const json good = providerEntry(TokenKey::generateEd25519());
    auto changed = [&](const char* key, json value) {
        json entry = good;
        if (value.is_null()) {
            entry.erase(key);
        } else {
            entry[key] = std::move(value);
        }
        return entry;
    };
    json shortRsa = {{"kty", "RSA"}, {"kid", "k"}, {"n", "AQAB"}, {"e", "AQAB"}};
    json encryptionKey = good["jwks"]["keys"][0];
    encryptionKey["use"] = "enc";
    struct Case {
        json configuration;
        const char* named;
    };
    const Case cases[] = {
        {json::array(), "not a JSON object"},
        {{{"myspace", good}}, "\"myspace\""},
        {{{"google", changed("clientSecret", "x")}}, "\"clientSecret\""},
        {{{"google", changed("issuer", nullptr)}}, "\"issuer\""},
        {{{"google", changed("audience", json::array())}}, "\"audience\""},
        {{{"google", changed("jwks", {{"keys", json::array()}})}}, "\"jwks\""},
        {{{"google", changed("jwks", {{"keys", json::array({shortRsa})}})}}, "2048"},
        {{{"google", changed("jwks", {{"keys", json::array({encryptionKey})}})}}, "not a signing key"},
        {{{"google", changed("jwks", {{"keys", json::array({{{"kty", "EC"}, {"kid", "k"}}})}})}}, "not accepted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.configuration.dump());
        std::string error;
        EXPECT_FALSE(TrustedProviders::parse(c.configuration, &error));
        EXPECT_NE(error.find(c.named), std::string::npos) << error;
    }
}

}  // namespace
