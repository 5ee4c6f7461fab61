/*
 * Drives the scheduler through a clock the tests set by hand and a data folder that each test gets
 * afresh. Building a second scheduler on the same folder plays the part of a restart, so whatever
 * it reports must have come from disk. Most checks send a reminder on a registered channel, move
 * the clock, poll, and then compare the return value, the pending list and the log. The last test
 * turns desktop notifications on and captures what the external program receives.
 */
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "engine/Log.h"
#include "platform/notify/LocalNotificationScheduler.h"
#include "support/TempFolder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using std::chrono::system_clock;

// 2026-12-23 at the given time of day, UTC.
system_clock::time_point at(std::chrono::hours h, std::chrono::minutes m = 0min) {
    // The sum is a plain offset from midnight, so adding 24h to a result gives the same time next
    // day: at(11h, 5min) + 24h is 11:05 on the 24th.
    return std::chrono::sys_days(std::chrono::year(2026) / 12 / 23) + h + m;
}

NotificationChannel reminderChannel() {
    return {"game_123", "Test Channel", NotificationImportance::High, "Generic notifications"};
}

// The channel id must match the one in reminderChannel(), otherwise send() answers -1 and nothing
// becomes pending.
Notification reminder(system_clock::time_point fireTime) {
    return {"Play game", "You have not logged in for 24 Hours", "icon1", "icon2", fireTime, "game_123"};
}

class LocalNotificationSchedulerTest : public ::testing::Test {
protected:
    // Only the path is set here; the folder does not exist yet, so a test that plants a file in it
    // has to create it first.
    void SetUp() override { data = root / "data"; }

    // The clock lambda reads the fixture's time at each call, so assigning to now also moves
    // schedulers that are already built. All of them share one data folder and one log.
    LocalNotificationScheduler make() {
        return LocalNotificationScheduler(
            data, log, [this] { return now; }, DesktopNotifications::Off);
    }

    // What the game does when it goes to the background, and when it comes back.
    static void pause(LocalNotificationScheduler& scheduler, system_clock::time_point when) {
        scheduler.registerChannel(reminderChannel());
        // 1440 minutes are 24 hours: a pause at 11:05 on the 23rd asks for 11:05 on the 24th. The
        // channel has to be registered first, because send() refuses an unknown one.
        scheduler.send(reminder(when + 1440min));
    }
    // Deleting the channel also drops its pending reminder, which is how coming back to the game
    // cancels it. The next pause therefore has to register the channel again.
    static void resume(LocalNotificationScheduler& scheduler) { scheduler.deleteChannel("game_123"); }

    // Counts showings through the log, matching channel, title and text together, so notifications
    // on other channels are not counted.
    int shownLines() const {
        int count = 0;
        for (const auto& line : log.lines()) {
            if (line.find("Notification shown [game_123] Play game: You have not logged in for 24 Hours") !=
                std::string::npos) {
                ++count;
            }
        }
        return count;
    }

    engine::Log log;
    testsupport::TempFolder root{"notify"};
    fs::path data;
    system_clock::time_point now = at(10h);
};

TEST_F(LocalNotificationSchedulerTest, ChannelsAndPendingNotificationsOutliveARestart) {
    // Declared outside the block so that it survives the first scheduler and can be compared with
    // what the second one loads.
    PendingNotification sent;
    {
        auto scheduler = make();
        scheduler.registerChannel(reminderChannel());
        int id = scheduler.send(reminder(at(10h) + 24h));
        ASSERT_GT(id, 0);
        sent = {id, reminder(at(10h) + 24h)};
        EXPECT_EQ(scheduler.pending(), std::vector{sent});
    }
    auto restarted = make();
    EXPECT_EQ(restarted.channels(), std::vector{reminderChannel()});
    EXPECT_EQ(restarted.pending(), std::vector{sent});

    // The channel came back too, and ids are not handed out twice.
    int next = restarted.send(reminder(at(12h)));
    EXPECT_GT(next, sent.id);
    EXPECT_EQ(restarted.pending().size(), 2u);
}

TEST_F(LocalNotificationSchedulerTest, DeletingAChannelDropsOnlyItsPendingNotifications) {
    // Both notifications are due at 11:00 and differ in channel, so only the channel can decide
    // which one is dropped.
    auto scheduler = make();
    scheduler.registerChannel(reminderChannel());
    scheduler.registerChannel({"news", "News", NotificationImportance::Low, "Other news"});
    scheduler.send(reminder(at(11h)));
    Notification news{"News", "Something new", "icon1", "icon2", at(11h), "news"};
    int newsId = scheduler.send(news);

    scheduler.deleteChannel("game_123");
    // Deleting an id that was never registered must leave the rest alone; the news item is still
    // pending afterwards.
    scheduler.deleteChannel("never-registered");
    EXPECT_EQ(scheduler.pending(), (std::vector{PendingNotification{newsId, news}}));
    EXPECT_EQ(scheduler.send(reminder(at(12h))), -1);  // the channel is gone with its reminder
    // A scheduler built while the first is still alive sees one entry, so the deletion was written
    // at once and not held back until destruction.
    EXPECT_EQ(make().pending().size(), 1u);
}

TEST_F(LocalNotificationSchedulerTest, SendingOnAnUnregisteredChannelFailsAndIsLogged) {
    auto scheduler = make();
    EXPECT_EQ(scheduler.send(reminder(at(11h))), -1);
    EXPECT_TRUE(scheduler.pending().empty());
    EXPECT_TRUE(log.contains("channel \"game_123\" is not registered"));
}

TEST_F(LocalNotificationSchedulerTest, PauseResumePauseLeavesOneReminderThatShowsOnceADayLater) {
    {
        auto scheduler = make();
        pause(scheduler, at(10h));
        now = at(11h);
        resume(scheduler);
        EXPECT_TRUE(scheduler.pending().empty());
        now = at(11h, 5min);
        // This pause comes 65 minutes after the first, so a reminder left over from 10:00 would
        // show up as a second entry or as the wrong fire time.
        pause(scheduler, now);
        ASSERT_EQ(scheduler.pending().size(), 1u);
        EXPECT_EQ(scheduler.pending()[0].notification.fireTime, at(11h, 5min) + 24h);
    }
    // The game was closed from the background; the reminder is still due the next day.
    auto later = make();
    // An explicit time overrides the clock. One minute before the reminder is due nothing may be
    // shown, and it must stay pending for the next poll.
    EXPECT_EQ(later.poll(at(11h, 4min) + 24h), 0);
    EXPECT_EQ(shownLines(), 0);
    now = at(11h, 5min) + 24h;
    // Without an argument poll() uses the injected clock, now exactly at the fire time, so the
    // boundary counts as due. The poll an hour later returns 0 because the entry was removed when
    // shown.
    EXPECT_EQ(later.poll(), 1);
    EXPECT_EQ(later.poll(now + 1h), 0);
    EXPECT_EQ(shownLines(), 1);
    EXPECT_TRUE(later.pending().empty());
    EXPECT_TRUE(make().pending().empty());  // shown means gone, after a restart too
}

TEST_F(LocalNotificationSchedulerTest, ADamagedFileStartsEmptyAndIsReplacedByTheNextChange) {
    fs::create_directories(data);
    // The JSON stops in the middle of a string, as after an interrupted write. The temporary
    // stream closes at the end of the statement, so the text is on disk before the scheduler reads
    // it.
    std::ofstream(data / "notifications.json") << R"({"nextId": 4, "channels": [{"id": "game_)";
    auto scheduler = make();
    EXPECT_TRUE(scheduler.channels().empty());
    EXPECT_TRUE(log.contains("is damaged"));

    scheduler.registerChannel(reminderChannel());
    EXPECT_EQ(make().channels(), std::vector{reminderChannel()});
}

// A stand-in notify-send on PATH writes down the arguments it was given.
TEST_F(LocalNotificationSchedulerTest, DesktopNotificationsGetTheTextAsArgumentsNotAsShellCode) {
    fs::create_directories(root / "bin");
    fs::path received = root / "received.txt";
    fs::path script = root / "bin" / "notify-send";
    // The script writes to a .part file and renames it when done, so once received.txt exists it
    // holds all the arguments and the waiting loop cannot read half of them.
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << received.string()
                          << ".part' && mv '" << received.string() << ".part' '" << received.string() << "'\n";
    ::chmod(script.c_str(), 0755);

    // The value is copied because setenv may invalidate the pointer from getenv, and a null
    // pointer must not reach the string constructor.
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The pointer is kept only to tell an unset variable from an empty one; the copy holds the
    // text to put back.
    const char* oldDisplay = std::getenv("DISPLAY");
    std::string savedDisplay = oldDisplay ? oldDisplay : "";
    ::setenv("PATH", ((root / "bin").string() + ":" + oldPath).c_str(), 1);
    ::setenv("DISPLAY", ":0", 1);

    fs::path marker = root / "pwned";
    LocalNotificationScheduler scheduler(
        data, log, [this] { return now; }, DesktopNotifications::WhenAvailable);
    scheduler.registerChannel(reminderChannel());
    // The leading dash would read as an option if no "--" came before it, and the command
    // substitution would create the marker file if a shell expanded it. The text tries the same
    // with backticks and quotes.
    std::string title = "-h $(touch " + marker.string() + ")";
    std::string text = "it's; `touch " + marker.string() + "` \"24 Hours\"";
    // Due at 09:00 while the clock stands at 10:00, so the first poll shows it.
    scheduler.send({title, text, "icon1", "icon2", at(9h), "game_123"});
    EXPECT_EQ(scheduler.poll(), 1);

    ::setenv("PATH", oldPath.c_str(), 1);
    if (oldDisplay) {
        ::setenv("DISPLAY", savedDisplay.c_str(), 1);
    } else {
        ::unsetenv("DISPLAY");
    }

    // The program may finish after poll() has returned, so the test waits for its file, but no
    // longer than five seconds.
    auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!fs::exists(received) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(2ms);
    std::ifstream in(received);
    std::vector<std::string> arguments;
    // One line per argument holds only because neither title nor text contains a line break.
    for (std::string line; std::getline(in, line);) arguments.push_back(line);
    std::vector<std::string> expected = {"--app-name=Lumapip", "--urgency=normal", "--", title, text};
    EXPECT_EQ(arguments, expected);
    EXPECT_FALSE(fs::exists(marker));
}

}  // namespace
}  // namespace platform
