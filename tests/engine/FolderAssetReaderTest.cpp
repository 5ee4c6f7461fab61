/*
 * Checks how named assets are read from a folder, and which names are turned away. The fixture
 * lays out one asset and, beside the asset folder, one file that must stay out of reach. The tests
 * then compare what read and exists return with the lines they leave in the shared log, because a
 * missing asset and a refused name are logged differently.
 */
#include "engine/FolderAssetReader.h"
#include "engine/Log.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace {

class FolderAssetReaderTest : public ::testing::Test {
protected:
    // The members are built before this body runs, so the reader is created while its folder does
    // not exist yet.
    FolderAssetReaderTest() {
        std::filesystem::create_directories(folder / "assets" / "Audio");
        std::ofstream(folder / "assets" / "Audio" / "click.wav") << "RIFF";
        std::ofstream(folder / "secret.txt") << "not shipped";  // beside the assets, reachable by ".."
    }

    int linesMentioning(const std::string& text) {
        int count = 0;
        for (const auto& line : log.lines()) count += line.find(text) != std::string::npos;
        return count;
    }

    testsupport::TempFolder folder{"assetreader"};
    engine::Log log;
    // Declared last because it is built from folder and log, which must exist before it and
    // outlive it.
    engine::FolderAssetReader assets{folder / "assets", log};
};

TEST_F(FolderAssetReaderTest, ReadsANamedAssetWhole) {
    EXPECT_TRUE(assets.exists("Audio/click.wav"));
    auto bytes = assets.read("Audio/click.wav");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "RIFF");
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(FolderAssetReaderTest, AMissingAssetOrAFolderIsNothingAndTheReadIsLogged) {
    // The second name exists but is a folder, which must count as no asset.
    for (const char* name : {"Audio/missing.wav", "Audio"}) {
        SCOPED_TRACE(name);
        const std::size_t before = log.lines().size();
        EXPECT_FALSE(assets.exists(name));
        EXPECT_FALSE(assets.read(name));
        // Two calls were made but one line is expected, so the count also proves that exists
        // stayed silent.
        ASSERT_EQ(log.lines().size(), before + 1) << "the read says why, the look-up does not";
        EXPECT_NE(log.lines().back().find(name), std::string::npos);
    }
}

TEST_F(FolderAssetReaderTest, ANameThatLeavesTheAssetsIsRefused) {
    const std::string absolute = (folder / "secret.txt").string();
    for (const std::string& name :
         {std::string("../secret.txt"), std::string("Audio/../../secret.txt"), absolute, std::string("")}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(assets.read(name));
        EXPECT_FALSE(assets.exists(name));
    }
    // Four names, each refused once by read and once by exists, make 8 lines.
    EXPECT_EQ(linesMentioning("refused the asset name"), 8) << "each read and each look-up says why";
}

}  // namespace
