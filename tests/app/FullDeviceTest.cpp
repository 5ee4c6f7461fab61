// The data folder's device running out of room while the game runs: a won level and a setting
// the player changed are not lost. The screen says that progress cannot be saved while the
// device is full, nothing reads as kept before it is on the disk, and both are written once
// there is room again, without a restart.
//
// The device is a small tmpfs of the test's own, which only root may mount; elsewhere the
// test is skipped.

#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/BoardMoves.h"
#include "support/GameProcess.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Conversation;

// A 2 MB file system mounted on a folder of the test's own, unmounted at the end.
class SmallDevice {
public:
    SmallDevice() {
        mounted_ = ::geteuid() == 0 && ::mount("tmpfs", folder_.path().c_str(), "tmpfs", 0, "size=2m") == 0;
    }
    ~SmallDevice() {
        if (mounted_) ::umount2(folder_.path().c_str(), MNT_DETACH);
    }
    SmallDevice(const SmallDevice&) = delete;
    SmallDevice& operator=(const SmallDevice&) = delete;

    bool mounted() const { return mounted_; }
    fs::path path() const { return folder_.path(); }
    /// Fills every byte left with a file of its own.
    void fill() const {
        std::FILE* file = std::fopen((path() / "filler").c_str(), "w");
        ASSERT_NE(file, nullptr);
        static const char block[4096] = {};
        while (std::fwrite(block, 1, sizeof block, file) == sizeof block) {
        }
        std::fclose(file);
        ASSERT_EQ(fs::space(path()).available, 0u);
    }
    void makeRoom() const { fs::remove(path() / "filler"); }

private:
    testsupport::TempFolder folder_{"device"};
    bool mounted_ = false;
};

int starsOfLevel1(Conversation& game) { return game.ask("records")["NoLimit"][0].value("Star", -1); }

// The note over the screen, when it is shown.
std::optional<std::string> noteShown(Conversation& game) {
    const auto note = game.ask("object DeviceFullNote/DeviceFull/Text");
    if (!note.value("activeInScene", false)) return std::nullopt;
    return note.value("text", "");
}

TEST(FullDevice, AWinAndASettingWaitForRoomAndAreWrittenOnceThereIsSome) {
    SmallDevice device;
    if (!device.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
    const fs::path data = device.path() / "data";
    {
        Conversation game(data);
        game.ask("step 11");  // the pictures are in before the device fills
        device.fill();

        ASSERT_EQ(game.ask("play NoTimeLimit 1")["scene"], "GameScene");
        testsupport::winBoard(game);
        EXPECT_EQ(noteShown(game), "Progress cannot be saved while the device is full");
        EXPECT_EQ(starsOfLevel1(game), 0) << "the store on the disk does not have the win yet";
        EXPECT_EQ(game.ask("set language de")["saved"], false) << "nor the setting";

        device.makeRoom();
        game.ask("step 3");
        EXPECT_EQ(noteShown(game), std::nullopt);
        EXPECT_GE(starsOfLevel1(game), 1);
        EXPECT_EQ(game.ask("set language de")["saved"], true);
        game.ask("quit");
        EXPECT_EQ(game.finish(), 0);
    }
    Conversation again(data);
    EXPECT_GE(starsOfLevel1(again), 1) << "the win is on the disk";
    EXPECT_EQ(again.ask("prefs")["Language"], "de");
    const auto stats = again.ask("stats")["modes"]["NoTimeLimit"]["levels"];
    ASSERT_EQ(stats.size(), 1u) << stats.dump();
    EXPECT_EQ(stats[0]["won"], 1) << "the finished board is on the disk too";
    again.ask("quit");
}

}  // namespace
