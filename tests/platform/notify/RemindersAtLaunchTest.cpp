// Reminders that fell due while the game was closed are not shown to the player who has
// just launched it again; the ones still ahead keep their time.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Log.h"
#include "platform/notify/LocalNotificationScheduler.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using std::chrono::system_clock;

const system_clock::time_point kClosed = std::chrono::sys_days(std::chrono::year(2026) / 12 / 23) + 10h;

Notification reminderAt(system_clock::time_point when, std::string channel = "game_123") {
    return {"Play game", "You have not logged in for 24 Hours", "icon1", "icon2", when, std::move(channel)};
}

TEST(RemindersAtLaunch, OnlyTheRemindersStillAheadOutliveTheLaunch) {
    std::string pattern = (fs::temp_directory_path() / "lumapip-notify-launch-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path data = fs::path(pattern) / "data";
    engine::Log log;
    system_clock::time_point now = kClosed;
    auto start = [&] {
        return LocalNotificationScheduler(
            data, log, [&] { return now; }, DesktopNotifications::Off);
    };

    const struct {
        const char* what;
        system_clock::time_point fireTime;
        std::string channel;
        bool keptAtLaunch;
    } cases[] = {
        {"due an hour before the launch", kClosed + 23h, "game_123", false},
        {"due at the launch itself", kClosed + 24h, "game_123", false},
        {"due before the launch, on another channel", kClosed + 2h, "news", false},
        {"due a minute after the launch", kClosed + 24h + 1min, "game_123", true},
    };
    {
        auto closing = start();
        closing.registerChannel({"game_123", "Test Channel", NotificationImportance::High, "Generic notifications"});
        closing.registerChannel({"news", "News", NotificationImportance::Low, "Other news"});
        for (const auto& c : cases) ASSERT_GT(closing.send(reminderAt(c.fireTime, c.channel)), 0) << c.what;
    }

    now = kClosed + 24h;  // the game was closed for a day
    auto launched = start();
    std::vector<system_clock::time_point> kept;
    for (const auto& p : launched.pending()) kept.push_back(p.notification.fireTime);
    std::vector<system_clock::time_point> expected;
    for (const auto& c : cases) {
        if (c.keptAtLaunch) expected.push_back(c.fireTime);
    }
    EXPECT_EQ(kept, expected);
    EXPECT_EQ(launched.poll(now + 1s), 0) << "nothing is shown a second after the launch";
    EXPECT_TRUE(log.contains("3 reminder(s) fell due while the game was closed; withdrawn unshown"));
    EXPECT_EQ(launched.channels().size(), 2u) << "the channels stay";

    // The withdrawal is kept: a second launch finds only the reminder still ahead, which
    // shows at its time.
    auto again = start();
    EXPECT_EQ(again.pending().size(), 1u);
    EXPECT_EQ(again.poll(kClosed + 24h + 1min), 1);
    fs::remove_all(pattern);
}

}  // namespace
}  // namespace platform
