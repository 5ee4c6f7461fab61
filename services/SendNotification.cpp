/*
 * Schedules and withdraws one reminder through the platform's notification scheduler, which is
 * looked up on each call; without one, a warning is logged and nothing else happens.
 */
#include "services/SendNotification.h"

#include <chrono>

#include "engine/Engine.h"
#include "platform/Services.h"
#include "platform/notify/NotificationScheduler.h"

namespace {
constexpr const char* kChannelId = "game_123";

platform::NotificationScheduler* scheduler(engine::Engine& engine) {
    auto* notifications = platform::services().notifications;
    if (!notifications) engine.log().warning("no notification scheduler: the return reminder is off");
    return notifications;
}
}  // namespace

void SendNotification::CreateChannel() {
    if (auto* notifications = scheduler(engine())) {
        notifications->registerChannel({kChannelId, engine().translate("Test Channel"),
                                        platform::NotificationImportance::High,
                                        engine().translate("Generic notifications")});
    }
}

void SendNotification::Notify() {
    // CancelNotification deletes the channel, so it is registered again before every send.
    CreateChannel();
    // CreateChannel hands nothing back, hence the second lookup; with no scheduler, one Notify
    // logs the warning twice.
    auto* notifications = scheduler(engine());
    if (!notifications) return;
    platform::Notification reminder;
    reminder.title = engine().translate("Play game");
    reminder.text = engine().translate("You have not logged in for 24 Hours");
    reminder.smallIcon = "icon1";
    reminder.largeIcon = "icon2";
    // 1440 minutes are the 24 hours the text names, counted on the wall clock from this call.
    reminder.fireTime = std::chrono::system_clock::now() + std::chrono::minutes(1440);
    reminder.channelId = kChannelId;
    notifications->send(reminder);
}

void SendNotification::CancelNotification() {
    if (auto* notifications = scheduler(engine())) notifications->deleteChannel(kChannelId);
}
