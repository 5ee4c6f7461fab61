#pragma once
// The device's local notification scheduler: channels, and notifications that show at
// their time even when the game is in the background or closed.

#include <string_view>
#include <vector>

#include "platform/notify/Notification.h"
#include "platform/notify/NotificationChannel.h"
#include "platform/notify/PendingNotification.h"

namespace platform {

class NotificationScheduler {
public:
    virtual ~NotificationScheduler() = default;
    /// Adds the channel, or updates the one with the same id; its pending notifications stay. Main thread.
    virtual void registerChannel(const NotificationChannel& channel) = 0;
    /// Schedules the notification and returns its id (> 0); -1, with a log line, when its
    /// channel is not registered. Main thread.
    virtual int send(const Notification& notification) = 0;
    /// Removes the channel and every notification pending on it; an unknown id is no error. Main thread.
    virtual void deleteChannel(std::string_view channelId) = 0;
    /// The notifications not shown yet, in the order they were sent. Main thread.
    virtual std::vector<PendingNotification> pending() const = 0;
};

}  // namespace platform
