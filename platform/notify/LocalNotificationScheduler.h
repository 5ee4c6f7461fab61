#pragma once
// The notification scheduler of this machine. Channels and pending notifications are kept
// in "<data folder>/notifications.json", rewritten whole after every change, so a reminder
// sent before the game was closed is still there at the next start. poll() shows what is
// due: always as a log line, and on the desktop when notify-send and a display exist.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "platform/notify/DesktopNotifier.h"
#include "platform/notify/NotificationScheduler.h"

namespace platform {

enum class DesktopNotifications { WhenAvailable, Off };

class LocalNotificationScheduler : public NotificationScheduler {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    /// Reads what an earlier run left in the data folder; a missing or damaged file starts
    /// empty (damage is logged). Reminders that fell due while the game was closed are
    /// withdrawn unshown: the player they were to call back is here. The log must outlive
    /// the scheduler; `clock` gives the launch time and what poll() without a time asks.
    /// Main thread.
    LocalNotificationScheduler(std::filesystem::path dataFolder, engine::Log& log,
                               Clock clock = std::chrono::system_clock::now,
                               DesktopNotifications desktop = DesktopNotifications::WhenAvailable);

    void registerChannel(const NotificationChannel& channel) override;
    int send(const Notification& notification) override;
    void deleteChannel(std::string_view channelId) override;
    std::vector<PendingNotification> pending() const override { return pending_; }

    /// The registered channels, in the order they were first registered. Main thread.
    const std::vector<NotificationChannel>& channels() const { return channels_; }
    /// Shows and removes every notification due at `now`, earliest first; returns how many. Main thread.
    int poll(std::chrono::system_clock::time_point now);
    /// The same at the clock's time.
    int poll() { return poll(clock_()); }

    /// Shows a due notification to the player; false when it could not be shown.
    using Display = std::function<bool(const std::string& title, const std::string& text, bool quiet)>;
    /// Due notifications are shown through `display` (the browser's notifications) rather
    /// than on the desktop. Main thread.
    void showThrough(Display display) { display_ = std::move(display); }

    /// The file the scheduler keeps its state in.
    std::filesystem::path file() const { return dataFolder_ / "notifications.json"; }

private:
    const NotificationChannel* findChannel(std::string_view id) const;
    void load();
    void withdrawOverdue(std::chrono::system_clock::time_point launch);
    void save();

    std::filesystem::path dataFolder_;
    engine::Log& log_;
    Clock clock_;
    DesktopNotifications desktop_;
    DesktopNotifier notifier_;
    Display display_;
    std::vector<NotificationChannel> channels_;
    std::vector<PendingNotification> pending_;
    int nextId_ = 1;
};

}  // namespace platform
