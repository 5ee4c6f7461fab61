// Leaderboard rows load their player's picture from an address another player wrote:
// only http(s) is ever fetched, within the download limits, and whatever does not arrive
// as a picture leaves the neutral placeholder. Against a local HTTP server on 127.0.0.1.

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/AtomicFile.h"
#include "engine/Picture.h"
#include "engine/Png.h"
#include "support/LocalHttpServer.h"
#include "support/Pixels.h"
#include "tests/game/leaderboard/LeaderboardFixture.h"

namespace leaderboardtest {
namespace {

using testsupport::Fault;
using Rgba = std::array<std::uint8_t, 4>;

std::vector<std::uint8_t> solidPng(Rgba colour, int side = 8) {
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < side * side; ++i) pixels.insert(pixels.end(), colour.begin(), colour.end());
    return engine::encodePng(side, side, pixels, 4);
}

/// Pixels that do not compress, so the file is about 4 bytes a pixel.
std::vector<std::uint8_t> noisyPng(int side) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(side * side) * 4);
    std::uint32_t state = 12345;
    for (auto& byte : pixels) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    return engine::encodePng(side, side, pixels, 4);
}

class ProfilePictureTest : public LeaderboardTest {
protected:
    testsupport::LocalHttpServer server;

    /// One row made from the template under the container, as the leaderboard makes them.
    LeaderboardDetailBox& newRow() {
        auto row = engine.instantiate("Prefabs/UserProfile", &container());
        return *row->getComponent<LeaderboardDetailBox>();
    }
    /// Run frames until the row has no load running any more.
    void waitForLoads(LeaderboardDetailBox& row) {
        ASSERT_TRUE(frameUntil([&] { return !row.isRoutineRunning("LoadImage"); })) << "the picture load did not end";
    }
};

TEST_F(ProfilePictureTest, APlayersPictureReplacesThePlaceholder) {
    server.serve("/ada.png", solidPng({200, 30, 40, 255}, 16));
    put("NoTimeLimitMode", "a", "Ada", 50, 3, server.url("/ada.png"));
    handler().NoTimeLimitModeLeaderboard();
    settle();
    ASSERT_EQ(handler().shownRows().size(), 1u);
    auto& row = *handler().shownRows().front();
    EXPECT_EQ(row.ProfilePic->picture, row.placeholder);  // until it arrives
    EXPECT_EQ(row.imageURL, server.url("/ada.png"));

    waitForLoads(row);
    const auto& shown = row.ProfilePic->picture;
    ASSERT_NE(shown, row.placeholder);
    EXPECT_EQ(shown->width(), 16);
    EXPECT_EQ(testsupport::rgbAt(*shown, 0, 0), (testsupport::Rgb{200, 30, 40}));
    EXPECT_EQ(testsupport::alphaAt(*shown, 0, 0), 255);
}

TEST_F(ProfilePictureTest, WhatDoesNotArriveAsAPictureLeavesThePlaceholder) {
    server.serve("/words.png", std::string_view("this is not a picture"));
    server.serve("/large.png", noisyPng(32));
    server.serve("/slow.png", solidPng({1, 2, 3, 255}));
    server.fail("/slow.png", Fault::delay(std::chrono::milliseconds(3000)));
    server.serve("/cut.png", noisyPng(8));
    server.fail("/cut.png", Fault::closeAfter(40));
    settings.downloadMaxBytes = 1000;  // the large picture is about 4 KB
    settings.downloadTimeoutSeconds = 0.3;

    const struct {
        const char* path;
        const char* logged;
    } cases[] = {
        {"/missing.png?token=s3cret", "HTTP 404"}, {"/words.png", "not a PNG"},
        {"/large.png", "larger than the limit"},   {"/slow.png", "timed out"},
        {"/cut.png", "closed mid-body"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        log.takeNew();
        auto& row = newRow();
        row.ProfilePictureURL(server.url(c.path));
        waitForLoads(row);
        EXPECT_EQ(row.ProfilePic->picture, row.placeholder);
        EXPECT_TRUE(log.contains(c.logged));
        EXPECT_EQ(server.requestCount(std::string(c.path).substr(0, std::string(c.path).find('?'))), 1);
    }
    // The address's query may carry a key: it never reaches the log.
    EXPECT_FALSE(log.contains("s3cret"));
}

TEST_F(ProfilePictureTest, AddressesThatAreNotHttpAreNeverFetched) {
    // A real picture on this device, which a file:// address would show if it were read.
    const auto localPicture = folder / "local.png";
    ASSERT_TRUE(engine::writeFileAtomically(localPicture, solidPng({9, 9, 9, 255})));
    const std::string port = std::to_string(server.port());
    const std::string addresses[] = {
        "file:///etc/passwd",
        "file://" + localPicture.string(),
        "FILE://" + localPicture.string(),
        "ftp://127.0.0.1:" + port + "/y.png",
        "gopher://127.0.0.1:" + port + "/x",
        "127.0.0.1:" + port + "/no-scheme.png",
        "",
    };
    for (const auto& address : addresses) {
        SCOPED_TRACE(address);
        auto& row = newRow();
        row.ProfilePictureURL(address);
        waitForLoads(row);
        EXPECT_EQ(row.ProfilePic->picture, row.placeholder);
    }
    EXPECT_EQ(server.connectionCount(), 0);
}

TEST_F(ProfilePictureTest, OfTwoLoadsInARowTheFirstToFinishShowsAndStopsTheOther) {
    server.serve("/old.png", solidPng({10, 200, 10, 255}));
    server.fail("/old.png", Fault::delay(std::chrono::milliseconds(1500)));
    server.serve("/new.png", solidPng({10, 10, 200, 255}));

    auto& row = newRow();
    row.ProfilePictureURL(server.url("/old.png"));
    row.ProfilePictureURL(server.url("/new.png"));
    EXPECT_EQ(row.imageURL, server.url("/new.png"));
    ASSERT_TRUE(frameUntil([&] { return row.ProfilePic->picture != row.placeholder; }));

    EXPECT_EQ(testsupport::rgbAt(*row.ProfilePic->picture, 0, 0), (testsupport::Rgb{10, 10, 200}));
    EXPECT_EQ(testsupport::alphaAt(*row.ProfilePic->picture, 0, 0), 255);
    // The slower load was stopped with it, so its picture can never take the row's place.
    EXPECT_FALSE(row.isRoutineRunning("LoadImage"));
}

}  // namespace
}  // namespace leaderboardtest
