#pragma once
// A notification to show at a given time on a registered channel. It is shown once.

#include <chrono>
#include <string>

namespace platform {

struct Notification {
    std::string title;
    std::string text;
    /// Names of icon resources that ship with the game ("icon1").
    std::string smallIcon;
    std::string largeIcon;
    std::chrono::system_clock::time_point fireTime;
    std::string channelId;

    bool operator==(const Notification&) const = default;
};

}  // namespace platform
