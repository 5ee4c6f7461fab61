#pragma once
// A notification that has been sent and not shown yet, with the id the scheduler gave it.

#include "platform/notify/Notification.h"

namespace platform {

struct PendingNotification {
    int id = 0;
    Notification notification;

    bool operator==(const PendingNotification&) const = default;
};

}  // namespace platform
