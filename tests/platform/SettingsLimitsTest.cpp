// Settings files that are hostile rather than mistaken: nesting deep enough to exhaust the
// stack, numbers too large to mean anything, a signing key too short to protect a token,
// and a damaged per-installation key file.

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/Log.h"
#include "platform/Settings.h"

namespace fs = std::filesystem;

namespace {

// Puts `inner` inside `depth` pairs of square brackets, so nested(2, "1") gives [[1]]. The
// brackets balance at any depth, and with an empty `inner` the text is valid JSON from depth 1 up,
// so a refusal of it concerns its type and not its syntax.
std::string nested(std::size_t depth, const std::string& inner = "") {
    return std::string(depth, '[') + inner + std::string(depth, ']');
}

// One input that must be refused. Each entry of `errorParts` has to occur somewhere in the
// message; their order is not checked.
struct Refusal {
    std::string json;
    std::vector<std::string> errorParts;
};

void expectRefused(const Refusal& c) {
    // The trace is cut to 80 characters because some inputs here run to more than 600,000.
    SCOPED_TRACE(c.json.substr(0, 80));
    const platform::SettingsLoad load = platform::parseSettings(c.json);
    EXPECT_FALSE(load.settings.has_value());
    EXPECT_TRUE(load.error.starts_with("settings: ")) << load.error;
    EXPECT_LE(load.error.size(), 200u) << "the error quotes only the start of the value";
    for (const std::string& part : c.errorParts) EXPECT_NE(load.error.find(part), std::string::npos) << load.error;
}

TEST(SettingsLimits, DeepNestingIsRefusedWithTheUsualMessage) {
    // Deep enough to overflow the stack of a recursive writer of the value.
    constexpr std::size_t kDeep = 300000;
    // The storeLink, adAppId and bare-array cases are well-formed JSON of the wrong type, so they
    // must reach the type check and its short quote. The fourth holds the byte 0xff, which is not
    // valid UTF-8, so it must fail as text before anyone asks whether it is an object.
    const Refusal cases[] = {
        {"{\"storeLink\":" + nested(kDeep) + "}", {"\"storeLink\" must be text, not [[[["}},
        {"{\"adAppId\":" + std::string(kDeep, '[') + "{\"k\":1}" + std::string(kDeep, ']') + "}",
         {"\"adAppId\" must be text"}},
        {nested(kDeep), {"must hold one JSON object, not [[[["}},
        {nested(kDeep, "\"\xff\""), {"not JSON"}},
        // Found by fuzz_settings: a number beyond a double's range threw past the parser's catch.
        {R"({"ddj":2e600053nI)", {"not JSON", "number overflow"}},
    };
    for (const Refusal& c : cases) expectRefused(c);
}

TEST(SettingsLimits, NumbersAreRangeChecked) {
    // Each value is a positive number, so the upper bound is what refuses it: 3601 is one past
    // 3600, and 2147483647 still fits a signed 32-bit integer but exceeds 2592000, which is 30
    // days of 86400 seconds.
    const Refusal cases[] = {
        {R"({"downloadTimeoutSeconds":1e300})", {"\"downloadTimeoutSeconds\"", "at most 3600", "1e+300"}},
        {R"({"downloadConnectTimeoutSeconds":3601})", {"\"downloadConnectTimeoutSeconds\"", "at most 3600"}},
        {R"({"adFillDelaySeconds":1e20})", {"\"adFillDelaySeconds\"", "at most 60"}},
        {R"({"signInTokenLifetimeSeconds":2147483647})", {"\"signInTokenLifetimeSeconds\"", "at most 2592000"}},
    };
    for (const Refusal& c : cases) expectRefused(c);

    // The bounds are inclusive: the three limits named in the refusals above are accepted when met
    // exactly.
    const platform::SettingsLoad longest =
        platform::parseSettings(R"({"downloadTimeoutSeconds":3600,"adFillDelaySeconds":60,
                                    "signInTokenLifetimeSeconds":2592000})");
    ASSERT_TRUE(longest.settings) << longest.error;
    EXPECT_EQ(longest.settings->downloadTimeoutSeconds, 3600);
}

TEST(SettingsLimits, ASigningKeyMustBeLongEnough) {
    expectRefused({R"({"signInTokenKey":"k"})", {"\"signInTokenKey\"", "at least 32 bytes"}});
    // 31 characters, one short of the minimum; the key accepted below has exactly 32.
    expectRefused(
        {R"({"signInTokenKey":"0123456789012345678901234567890"})", {"\"signInTokenKey\"", "at least 32 bytes"}});
    const platform::SettingsLoad enough =
        platform::parseSettings(R"({"signInTokenKey":"01234567890123456789012345678901"})");
    ASSERT_TRUE(enough.settings) << enough.error;
    // The refusal names the key but never shows the secret itself.
    const platform::SettingsLoad refused = platform::parseSettings(R"({"signInTokenKey":"secret!"})");
    EXPECT_EQ(refused.error.find("secret!"), std::string::npos) << refused.error;
}

TEST(SettingsLimits, ADamagedKeyFileIsSetAsideWithALogLine) {
    // The process id in the name keeps test processes running at the same time apart, and the
    // folder is emptied first in case an earlier process had the same id.
    const fs::path folder = fs::temp_directory_path() / ("lumapip-settings-limits-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path keyFile = folder / "signin.key";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // key is resolved.
    std::ofstream(keyFile) << "damaged\n";

    engine::Log log;
    platform::Settings settings;
    std::string error;
    ASSERT_TRUE(platform::resolveSignInTokenKey(settings, keyFile, log, &error)) << error;
    // The call succeeds despite the damage: a new key of 64 characters takes the old one's place,
    // and the old content must survive unchanged under the .damaged name.
    EXPECT_EQ(settings.signInTokenKey.size(), 64u);
    std::ifstream aside(folder / "signin.key.damaged");
    std::string kept((std::istreambuf_iterator<char>(aside)), {});
    EXPECT_EQ(kept, "damaged\n");
    EXPECT_TRUE(log.contains("sign-in key")) << "no log line";
    EXPECT_TRUE(log.contains("signin.key.damaged"));
    fs::remove_all(folder);
}

}  // namespace
