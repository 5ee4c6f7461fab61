#pragma once
// Reminders in the web build: kept as the local scheduler keeps them (notifications.json in
// the data folder, so one made before the page was closed is still known at the next start)
// and shown through the browser's notifications once the player allows them; the first
// reminder the game sends has the page ask at the player's next tap. A browser shows nothing
// while the page is closed: that would take a push server.

#include <filesystem>

#include "engine/Log.h"
#include "platform/notify/LocalNotificationScheduler.h"

namespace platform {

class BrowserNotificationScheduler : public NotificationScheduler {
public:
    /// The log must outlive the scheduler. Main thread.
    BrowserNotificationScheduler(std::filesystem::path dataFolder, engine::Log& log);

    void registerChannel(const NotificationChannel& channel) override { kept_.registerChannel(channel); }
    int send(const Notification& notification) override;
    void deleteChannel(std::string_view channelId) override { kept_.deleteChannel(channelId); }
    std::vector<PendingNotification> pending() const override { return kept_.pending(); }

    /// Shows and removes what is due now; returns how many. Main thread.
    int poll() { return kept_.poll(); }

private:
    LocalNotificationScheduler kept_;
};

}  // namespace platform
