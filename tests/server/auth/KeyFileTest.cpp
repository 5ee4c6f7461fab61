#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "engine/Log.h"
#include "server/auth/KeyFile.h"
#include "support/TempFolder.h"

namespace {

using namespace server::auth;

mode_t modeOf(const std::filesystem::path& file) {
    struct stat info {};
    ::stat(file.c_str(), &info);
    return info.st_mode & 0777;
}

// The key is made once, owner-only, and every later start signs with the same key.
TEST(KeyFile, IsMadeOnceOwnerOnlyAndReadBackTheSame) {
    testsupport::TempFolder folder("keys");
    engine::Log log;
    const auto file = folder / "keys" / "server-signing-key.pem";
    std::string error;
    const auto made = KeyFile::loadOrCreate(file, KeyAlgorithm::EdDSA, log, &error);
    ASSERT_TRUE(made) << error;
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(modeOf(file.parent_path()), 0700u);
    const auto again = KeyFile::loadOrCreate(file, KeyAlgorithm::EdDSA, log, &error);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->id(), made->id());
    for (const std::string& line : log.lines()) EXPECT_EQ(line.find("PRIVATE"), std::string::npos) << line;
}

// A key file others could read is closed; a damaged one is set aside, never overwritten.
TEST(KeyFile, AnOpenKeyIsClosedAndADamagedOneIsSetAside) {
    testsupport::TempFolder folder("keys");
    engine::Log log;
    const auto file = folder / "key.pem";
    std::string error;
    const auto made = KeyFile::loadOrCreate(file, KeyAlgorithm::EdDSA, log, &error);
    ASSERT_TRUE(made);
    ::chmod(file.c_str(), 0644);
    EXPECT_EQ(KeyFile::loadOrCreate(file, KeyAlgorithm::EdDSA, log, &error)->id(), made->id());
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_TRUE(log.contains("readable by others"));

    // An RSA key where an Ed25519 one belongs is as wrong as garbage.
    for (const std::string& damage : {std::string("garbage\n"), TokenKey::generateRsa().toPrivatePem()}) {
        std::ofstream(file, std::ios::trunc) << damage;
        const auto replaced = KeyFile::loadOrCreate(file, KeyAlgorithm::EdDSA, log, &error);
        ASSERT_TRUE(replaced) << error;
        EXPECT_NE(replaced->id(), made->id());
        std::ifstream setAside(file.string() + ".damaged");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(setAside), {}), damage);
        EXPECT_EQ(modeOf(file), 0600u);
    }
}

}  // namespace
