/*
 * Checks how settings text and files become a Settings value or a refusal, and how service
 * addresses and the sign-in key are derived from that value. Parsing and loading both return a
 * SettingsLoad, which holds either the settings or an error text, so the tests look at the
 * optional before reading it. Tables of JSON snippets pin down accepted and refused input by
 * fragments of the message. The key tests use temporary folders, since resolving a key can write a
 * file.
 */
#include "platform/ServiceAddresses.h"
#include "platform/Settings.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/AtomicFile.h"
#include "engine/Log.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

TEST(SettingsTest, DefaultsRunEverythingLocally) {
    platform::SettingsLoad load = platform::parseSettings("{}");
    ASSERT_TRUE(load.settings.has_value()) << load.error;
    const platform::Settings& s = *load.settings;
    // Both sides of this comparison take their values from the same defaults, so a changed default
    // would pass it. The literals below are what hold the important ones in place.
    EXPECT_EQ(s, platform::Settings{});
    EXPECT_EQ(s.treeDatabaseUrl, "embedded:");
    EXPECT_EQ(s.storageHttpBase, "");
    EXPECT_TRUE(s.networkReachable);
    EXPECT_EQ(s.signInTokenKey, "") << "no signing key may ship in the code";
    // 8388608 is 8 * 1024 * 1024, or 8 MiB.
    EXPECT_EQ(s.downloadMaxBytes, 8388608);
}

TEST(SettingsTest, AFileOverridesOnlyTheKeysItNames) {
    const testsupport::TempFolder folder("settings");
    // The stream is a temporary, destroyed at the end of this statement, which flushes and closes
    // the file before loadSettings reads it.
    std::ofstream(folder / "lumapip.json") << R"({
        "storageHttpBase": "http://127.0.0.1:8080/bucket",
        "networkReachable": false,
        "adFillDelaySeconds": 0,
        "downloadTimeoutSeconds": 2.5,
        "downloadMaxBytes": 1024
    })";
    platform::SettingsLoad load = platform::loadSettings(folder / "lumapip.json");
    ASSERT_TRUE(load.settings.has_value()) << load.error;

    // Starting from the defaults makes the final comparison cover the keys the file leaves out as
    // well as the five it names.
    platform::Settings expected;
    expected.storageHttpBase = "http://127.0.0.1:8080/bucket";
    expected.networkReachable = false;
    expected.adFillDelaySeconds = 0;
    expected.downloadTimeoutSeconds = 2.5;
    expected.downloadMaxBytes = 1024;
    EXPECT_EQ(*load.settings, expected);
}

TEST(SettingsTest, TheExampleFileListsEveryKeyAtItsDefault) {
    platform::SettingsLoad load =
        platform::loadSettings(fs::path(LUMAPIP_SOURCE_DIR) / "settings/lumapip.example.json");
    ASSERT_TRUE(load.settings.has_value()) << load.error;
    // This proves that the listed values are the defaults, but a key absent from the example would
    // also take its default and go unnoticed. The comparison of key sets below catches that.
    EXPECT_EQ(*load.settings, platform::Settings{});

    auto keysOf = [](const nlohmann::json& object) {
        std::set<std::string> keys;
        for (const auto& [key, value] : object.items()) keys.insert(key);
        return keys;
    };
    auto example = engine::readFile(fs::path(LUMAPIP_SOURCE_DIR) / "settings/lumapip.example.json", 64 << 20);
    ASSERT_TRUE(example.has_value());
    // describeSettings serves as the full list of keys, so a key added there must be added to the
    // example file too. Sets are compared, so the order in the file does not matter.
    EXPECT_EQ(keysOf(nlohmann::json::parse(*example)),
              keysOf(nlohmann::json::parse(platform::describeSettings(platform::Settings{}))));
}

TEST(SettingsTest, ABadFileIsRefusedWithTheKeyAndWhatWasExpected) {
    struct Case {
        const char* json;
        // Fragments that must all occur in the message: usually the quoted key and the kind of
        // value expected, sometimes the offending value or the position.
        std::vector<const char*> errorParts;
    };
    // Keys are matched exactly, so both a misspelling and a different capital are unknown. Numbers
    // are not converted from text, and 1 does not stand for true. 4294967296 is 2^32, one more
    // than 32 unsigned bits can hold, and is refused with the same message as 1.5. Zero is refused
    // for a size, while a fill delay may be 0 but not negative.
    const Case cases[] = {
        {R"({"storgeBucket":"x"})", {"unknown key \"storgeBucket\""}},
        {R"({"StorageBucket":"x"})", {"unknown key \"StorageBucket\""}},
        {R"({"storageBucket":7})", {"\"storageBucket\"", "must be text"}},
        {R"({"networkReachable":"yes"})", {"\"networkReachable\" must be true or false", "\"yes\""}},
        {R"({"networkReachable":1})", {"\"networkReachable\" must be true or false"}},
        {R"({"downloadMaxBytes":1.5})", {"\"downloadMaxBytes\" must be a whole number"}},
        {R"({"downloadMaxBytes":"8388608"})", {"\"downloadMaxBytes\" must be a whole number"}},
        {R"({"downloadMaxBytes":4294967296})", {"\"downloadMaxBytes\" must be a whole number"}},
        {R"({"downloadMaxBytes":0})", {"\"downloadMaxBytes\" must be a whole number above 0"}},
        {R"({"signInTokenLifetimeSeconds":-60})", {"\"signInTokenLifetimeSeconds\"", "above 0"}},
        {R"({"downloadTimeoutSeconds":"30"})", {"\"downloadTimeoutSeconds\" must be a number"}},
        {R"({"adFillDelaySeconds":-0.5})", {"\"adFillDelaySeconds\" must be a number of 0 or more"}},
        {R"({"storeLink":null})", {"\"storeLink\" must be text", "null"}},
        {R"({"adBannerId":["a"]})", {"\"adBannerId\" must be text"}},
        {R"({"storageHttpBase":"ftp://example.org"})", {"\"storageHttpBase\"", "http://"}},
        {R"({"storageHttpBase":"file:///etc"})", {"\"storageHttpBase\""}},
        {R"({"storageBucket":"x",})", {"not JSON", "line 1, column "}},
        {"", {"not JSON"}},
        {"[1,2]", {"must hold one JSON object"}},
        {"\"embedded:\"", {"must hold one JSON object"}},
    };
    for (const Case& c : cases) {
        // Adds the JSON of the current row to any failure message, as the assertions are shared by
        // the whole table.
        SCOPED_TRACE(c.json);
        platform::SettingsLoad load = platform::parseSettings(c.json);
        EXPECT_FALSE(load.settings.has_value());
        EXPECT_TRUE(load.error.starts_with("settings: ")) << load.error;
        for (const char* part : c.errorParts) EXPECT_NE(load.error.find(part), std::string::npos) << load.error;
    }
}

// One serverUrl replaces the separate addresses. Plain http is accepted only for a loopback host,
// unless allowInsecureServer is set.
TEST(SettingsTest, AServerAddressPointsEveryServiceAtOneServerAndPlainHttpStaysOnThisMachine) {
    struct Case {
        const char* json;
        const char* refusedFor;  // nullptr: accepted
        // Refused rows leave this and the next two fields null; the loop moves on before reading
        // them.
        const char* tree;
        const char* storage;
        const char* signIn;
    };
    const Case cases[] = {
        {R"({})", nullptr, "embedded:", "", ""},
        {R"({"serverUrl":"https://game.example.org/"})", nullptr, "https://game.example.org",
         "https://game.example.org/storage/lumapip-pictures", "https://game.example.org/auth/v1"},
        {R"({"serverUrl":"http://127.0.0.1:8080"})", nullptr, "http://127.0.0.1:8080",
         "http://127.0.0.1:8080/storage/lumapip-pictures", "http://127.0.0.1:8080/auth/v1"},
        {R"({"serverUrl":"http://[::1]:9/tree","storageBucket":"b"})", nullptr, "http://[::1]:9/tree",
         "http://[::1]:9/tree/storage/b", "http://[::1]:9/tree/auth/v1"},
        {R"({"serverUrl":"http://LocalHost"})", nullptr, "http://LocalHost",
         "http://LocalHost/storage/lumapip-pictures", "http://LocalHost/auth/v1"},
        {R"({"serverUrl":"http://game.example.org","allowInsecureServer":true})", nullptr, "http://game.example.org",
         "http://game.example.org/storage/lumapip-pictures", "http://game.example.org/auth/v1"},
        {R"({"serverUrl":"http://game.example.org"})", "allowInsecureServer"},
        {R"({"serverUrl":"http://127.0.0.1.example.org"})", "allowInsecureServer"},
        {R"({"serverUrl":"http://localhost.example.org:80"})", "allowInsecureServer"},
        {R"({"serverUrl":"https://user:pw@game.example.org"})", "without a user"},
        {R"({"serverUrl":"https://game.example.org/?auth=x"})", "without a user"},
        {R"({"serverUrl":"https://"})", "names no host"},
        {R"({"serverUrl":"ftp://game.example.org"})", "http://"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const platform::SettingsLoad load = platform::parseSettings(c.json);
        if (c.refusedFor) {
            EXPECT_FALSE(load.settings.has_value());
            EXPECT_NE(load.error.find("\"serverUrl\""), std::string::npos) << load.error;
            EXPECT_NE(load.error.find(c.refusedFor), std::string::npos) << load.error;
            // Only the row with "user:pw@" contains this text, so that is the row where the check
            // has force.
            EXPECT_EQ(load.error.find("pw"), std::string::npos) << "the address is not repeated";
            continue;
        }
        ASSERT_TRUE(load.settings.has_value()) << load.error;
        const auto addresses = platform::ServiceAddresses::from(*load.settings);
        EXPECT_EQ(addresses.tree, c.tree);
        EXPECT_EQ(addresses.storageHttpBase, c.storage);
        EXPECT_EQ(addresses.signIn, c.signIn);
    }
}

// Every address a service is reached at is a plain address: a user, a password or a query
// would be written into the log and sent with every request.
TEST(SettingsTest, EveryServiceAddressRefusesAUserAQueryOrAFragmentWithoutRepeatingIt) {
    struct Case {
        const char* json;
        const char* key;  // nullptr: accepted
    };
    // The marker "pw" sits in the user part, the query or the fragment of every refused row, so
    // one search of the message shows whether any of them leaked. A trailing slash and the
    // "embedded:" address are still accepted.
    const Case cases[] = {
        {R"({"storageHttpBase":"https://user:pw@pictures.example.org/b"})", "storageHttpBase"},
        {R"({"storageHttpBase":"https://pictures.example.org/b?pw=1"})", "storageHttpBase"},
        {R"({"storageHttpBase":"https://pictures.example.org/b#pw"})", "storageHttpBase"},
        {R"({"treeDatabaseUrl":"https://user:pw@tree.example.org"})", "treeDatabaseUrl"},
        {R"({"treeDatabaseUrl":"https://tree.example.org/?auth=pw"})", "treeDatabaseUrl"},
        {R"({"storageHttpBase":"https://pictures.example.org/b/"})", nullptr},
        {R"({"treeDatabaseUrl":"embedded:"})", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const platform::SettingsLoad load = platform::parseSettings(c.json);
        if (!c.key) {
            EXPECT_TRUE(load.settings.has_value()) << load.error;
            continue;
        }
        EXPECT_FALSE(load.settings.has_value());
        EXPECT_NE(load.error.find(fmt::format("\"{}\"", c.key)), std::string::npos) << load.error;
        // The same wording is expected for a user, a query and a fragment, so it must keep
        // covering all three.
        EXPECT_NE(load.error.find("without a user"), std::string::npos) << load.error;
        EXPECT_EQ(load.error.find("pw"), std::string::npos) << "the address is not repeated";
    }
}

TEST(SettingsTest, AMissingFileIsAnErrorNamingIt) {
    platform::SettingsLoad load = platform::loadSettings("/nonexistent/lumapip.json");
    EXPECT_FALSE(load.settings.has_value());
    EXPECT_NE(load.error.find("/nonexistent/lumapip.json"), std::string::npos) << load.error;
}

TEST(SettingsTest, TheSigningKeyIsNeverShown) {
    platform::Settings settings;
    settings.signInTokenKey = "deployment-secret";
    std::string text = platform::describeSettings(settings);
    EXPECT_EQ(text.find("deployment-secret"), std::string::npos) << text;
    // The description still tells whether a key is configured, by putting "(set)" in place of its
    // value.
    EXPECT_NE(text.find("\"signInTokenKey\": \"(set)\""), std::string::npos) << text;
}

TEST(SettingsTest, EachInstallationMakesAndKeepsItsOwnSigningKey) {
    const testsupport::TempFolder folder("settings");
    // The test never creates the data folder, so resolving the key has to make it along with the
    // file.
    fs::path keyFile = folder / "data" / "signin.key";

    engine::Log log;
    platform::Settings first;
    std::string error;
    ASSERT_TRUE(platform::resolveSignInTokenKey(first, keyFile, log, &error)) << error;
    EXPECT_EQ(first.signInTokenKey.size(), 64u);
    // Masking with all group and other bits must leave nothing: mode 0600 passes, while 0640 would
    // leave 0040 and fail.
    EXPECT_EQ(fs::status(keyFile).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);

    platform::Settings restarted;
    ASSERT_TRUE(platform::resolveSignInTokenKey(restarted, keyFile, log, &error)) << error;
    // This Settings began with an empty key, so equality means the key was read back from the
    // file. Without that, a restart would change the signing key.
    EXPECT_EQ(restarted.signInTokenKey, first.signInTokenKey);

    platform::Settings elsewhere;
    ASSERT_TRUE(platform::resolveSignInTokenKey(elsewhere, folder / "other" / "signin.key", log, &error)) << error;
    // A different path with no file yet must yield a different key, which rules out a fixed
    // built-in value.
    EXPECT_NE(elsewhere.signInTokenKey, first.signInTokenKey);

    // A damaged key file is replaced; a key set by the deployer is used as it is.
    std::ofstream(keyFile) << "short";
    platform::Settings repaired;
    ASSERT_TRUE(platform::resolveSignInTokenKey(repaired, keyFile, log, &error)) << error;
    // The five characters written above do not count as a key, so a full one of 64 characters
    // takes their place instead of an error being returned.
    EXPECT_EQ(repaired.signInTokenKey.size(), 64u);
    platform::Settings deployed;
    deployed.signInTokenKey = "from-the-settings-file-32-bytes-long";
    ASSERT_TRUE(platform::resolveSignInTokenKey(deployed, folder / "unused.key", log, &error)) << error;
    EXPECT_EQ(deployed.signInTokenKey, "from-the-settings-file-32-bytes-long");
    // A key that is already set ends the matter before the file is touched, so no second key is
    // left on disk.
    EXPECT_FALSE(fs::exists(folder / "unused.key"));
}

}  // namespace
