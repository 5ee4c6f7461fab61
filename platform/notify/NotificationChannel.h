#pragma once
// A channel groups notifications the player can silence together; each notification is
// sent on one. Options not named stay off.

#include <string>

namespace platform {

enum class NotificationImportance { None, Min, Low, Default, High };

struct NotificationChannel {
    std::string id;
    std::string name;
    NotificationImportance importance = NotificationImportance::Default;
    std::string description;
    bool enableLights = false;
    bool enableVibration = false;
    bool canShowBadge = false;
    bool canBypassDoNotDisturb = false;

    bool operator==(const NotificationChannel&) const = default;
};

}  // namespace platform
