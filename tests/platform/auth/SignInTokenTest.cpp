// The tokens of this machine's sign-ins: what verification accepts and what it refuses.

#include <chrono>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "platform/auth/SignInToken.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;

// The one key that signs and checks in these tests. The stranger's key of 64 'x' characters has
// the same length, so only its content differs.
const std::string kKey(64, 'k');
// A fixed moment instead of the real time, so the results don't depend on when the tests run. It
// equals the issuedAt of googleClaims(), which lets a case state its time as an offset from the
// issue.
const Clock::time_point kNow = Clock::time_point(std::chrono::seconds(1'800'000'000));

// Claims that verifyGoogle() accepts at kNow, so a case that changes one field is refused for that
// field alone. They expire 3600 seconds after their issue.
SignInClaims googleClaims() {
    SignInClaims claims;
    claims.kind = kGoogleIdToken;
    claims.issuer = kGoogleIssuer;
    claims.audience = "web-client";
    claims.subject = "104857600000000000001";
    claims.email = "ada@example.org";
    claims.name = "Ada Lovelace";
    claims.givenName = "Ada";
    claims.issuedAt = 1'800'000'000;
    claims.expiresAt = 1'800'003'600;
    claims.nonce = "n1";
    return claims;
}

// Holds the expected kind, issuer and client fixed, so that a case varies only the token, the time
// and the key.
SignInTokenCheck verifyGoogle(const std::string& token, Clock::time_point now = kNow, const std::string& key = kKey) {
    return SignInToken::verify(token, key, kGoogleIdToken, kGoogleIssuer, "web-client", now);
}

// Flip one character of the token's part (0 header, 1 claims, 2 signature) to another
// character of the alphabet.
std::string alter(std::string token, int part) {
    // Each round steps past one dot: in "abcd.efgh.ijkl" part 1 starts at 5, so index 7, the 'g',
    // becomes 'A'. The token must have enough dots and three characters in the part; for a missing
    // dot find() gives npos, and adding 1 wraps to 0, which would alter the header instead.
    std::size_t at = 0;
    for (int i = 0; i < part; ++i) at = token.find('.', at) + 1;
    // Not the last character, since that one can carry unused bits, and a change to those alone
    // might decode to the same bytes. Choosing 'B' when an 'A' is there makes sure the token
    // really changes.
    token[at + 2] = token[at + 2] == 'A' ? 'B' : 'A';
    return token;
}

TEST(SignInTokenTest, ATokenOfThisMachineComesBackWithItsClaims) {
    const SignInClaims claims = googleClaims();
    const SignInTokenCheck checked = verifyGoogle(SignInToken::sign(claims, kKey));
    ASSERT_TRUE(checked.claims) << checked.error;
    EXPECT_EQ(*checked.claims, claims);
    // Names outside ASCII survive the trip.
    SignInClaims accented = claims;
    accented.name = "Zoë Ñúñez";
    EXPECT_EQ(verifyGoogle(SignInToken::sign(accented, kKey)).claims->name, "Zoë Ñúñez");
}

TEST(SignInTokenTest, RefusesEveryTokenItShouldNot) {
    const std::string good = SignInToken::sign(googleClaims(), kKey);
    // Signs after the change, so the signature matches and the refusal has to come from the claim
    // itself.
    auto with = [](const std::function<void(SignInClaims&)>& change) {
        SignInClaims claims = googleClaims();
        change(claims);
        return SignInToken::sign(claims, kKey);
    };
    struct Case {
        const char* what;
        std::string token;
        Clock::time_point now;
        std::string key;
        // A piece of the expected error text; without it a token refused for the wrong cause would
        // still pass.
        const char* reason;
    };
    // The reasons also pin the order of the checks: altered claims fail on the signature, and the
    // overlong text, though it has no dots, is reported as too long. The good token runs out at
    // kNow + 3600 s, and that very second already counts as expired.
    const Case cases[] = {
        {"signed with another key", SignInToken::sign(googleClaims(), std::string(64, 'x')), kNow, kKey, "signature"},
        {"claims altered", alter(good, 1), kNow, kKey, "signature"},
        {"header altered", alter(good, 0), kNow, kKey, "signature"},
        {"signature altered", alter(good, 2), kNow, kKey, "signature"},
        {"signature cut short", good.substr(0, good.size() - 4), kNow, kKey, "signature"},
        {"no signature", good.substr(0, good.rfind('.') + 1), kNow, kKey, "signature"},
        {"a Facebook token", with([](SignInClaims& c) { c.kind = kFacebookAccessToken; }), kNow, kKey,
         "where a google-id"},
        {"another issuer", with([](SignInClaims& c) { c.issuer = kFacebookIssuer; }), kNow, kKey, "issuer"},
        {"another client", with([](SignInClaims& c) { c.audience = "other-client"; }), kNow, kKey, "another client"},
        {"no account", with([](SignInClaims& c) { c.subject.clear(); }), kNow, kKey, "no account"},
        {"expired at that second", good, kNow + 3600s, kKey, "expired"},
        {"expired long ago", good, kNow + 48h, kKey, "expired"},
        {"issued well in the future", good, kNow - 61s, kKey, "future"},
        {"no key to check with", good, kNow, "", "no sign-in key"},
        {"empty", "", kNow, kKey, "no token"},
        {"one part", "abc", kNow, kKey, "not a sign-in token"},
        {"not base64url", "a+b.c/d.e=f", kNow, kKey, "signature"},
        {"too long", std::string(SignInToken::maxLength + 1, 'a'), kNow, kKey, "too long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SignInTokenCheck checked = verifyGoogle(c.token, c.now, c.key);
        EXPECT_FALSE(checked.claims);
        EXPECT_NE(checked.error.find(c.reason), std::string::npos) << checked.error;
        // The reason never repeats the token, nor any piece of it.
        if (c.token.size() > 8) {
            // Shorter tokens are left out because the subtraction is unsigned: for "abc", 3 - 8
            // wraps to a huge position and substr() throws.
            EXPECT_EQ(checked.error.find(c.token.substr(c.token.size() - 8)), std::string::npos);
        }
    }
    // Clocks drift: a token issued a little ahead of this clock still counts.
    EXPECT_TRUE(verifyGoogle(good, kNow - 59s).claims);
}

// A token made here from raw parts, signed with the key: what someone holding the key could
// send. Independent of the code under test.
std::string signedByHand(const std::string& header, const std::string& body) {
    // Base64url without padding. For the single byte "M" (77), the top six bits give 19, 'T'; the
    // two left over are shifted up by four to give 16, 'Q', so the result is "TQ".
    auto encode = [](const std::string& bytes) {
        static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
        std::string out;
        unsigned buffer = 0;
        int bits = 0;
        // Read as unsigned char, because a negative char would fill the buffer's upper bits with
        // ones when it is or-ed in.
        for (unsigned char byte : bytes) {
            buffer = (buffer << 8) | byte;
            bits += 8;
            while (bits >= 6) out += alphabet[(buffer >> (bits -= 6)) & 0x3f];
        }
        if (bits > 0) out += alphabet[(buffer << (6 - bits)) & 0x3f];
        return out;
    };
    const std::string signedPart = encode(header) + "." + encode(body);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // The signature covers both encoded parts and the dot between them. SHA-256 yields 32 bytes,
    // which encode to 43 characters.
    HMAC(EVP_sha256(), kKey.data(), static_cast<int>(kKey.size()),
         reinterpret_cast<const unsigned char*>(signedPart.data()), signedPart.size(), digest, &length);
    return signedPart + "." + encode(std::string(reinterpret_cast<const char*>(digest), length));
}

TEST(SignInTokenTest, WellSignedButMalformedTokensAreRefusedNotTrusted) {
    const std::string claims =
        R"({"kind":"google-id","iss":"lumapip-local-google","aud":"web-client","sub":"1","iat":1800000000,"exp":1800003600})";
    EXPECT_TRUE(verifyGoogle(signedByHand(R"({"alg":"HS256"})", claims)).claims);  // the hand-made token is sound
    struct Case {
        const char* what;
        std::string header;
        std::string body;
    };
    // Each of these carries a correct signature, so the header or the claims must be what stops
    // it. The expiry 1900000000 lies after kNow, so these tokens are not simply out of date.
    const Case cases[] = {
        {"no algorithm", "{}", claims},
        {"algorithm none", R"({"alg":"none"})", claims},
        {"claims not JSON", R"({"alg":"HS256"})", "not json"},
        {"claims a list", R"({"alg":"HS256"})", "[1,2]"},
        {"kind of the wrong type", R"({"alg":"HS256"})", R"({"kind":7,"sub":"1","exp":1900000000})"},
        {"expiry as text", R"({"alg":"HS256"})",
         R"({"kind":"google-id","iss":"lumapip-local-google","aud":"web-client","sub":"1","exp":"1900000000"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(verifyGoogle(signedByHand(c.header, c.body)).claims);
    }
}

}  // namespace
}  // namespace platform
