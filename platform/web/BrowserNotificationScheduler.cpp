/*
 * Leaves keeping the reminders to the local scheduler and supplies the browser call that shows
 * them.
 */
#include "platform/web/BrowserNotificationScheduler.h"

#include <chrono>
#include <utility>

#include "engine/web/BrowserPage.h"

namespace platform {

BrowserNotificationScheduler::BrowserNotificationScheduler(std::filesystem::path dataFolder, engine::Log& log)
    : kept_(std::move(dataFolder), log, std::chrono::system_clock::now, DesktopNotifications::Off) {
    // The result is returned so that `kept_` learns whether the reminder was shown.
    kept_.showThrough([&log](const std::string& title, const std::string& text, bool quiet) {
        const bool shown = engine::web::showNotification(title, text, quiet);
        if (!shown) log.info("Notification not shown: the player has not allowed the page's notifications");
        return shown;
    });
}

// Asks on every send and ignores the outcome here: the reminder goes to `kept_` either way.
int BrowserNotificationScheduler::send(const Notification& notification) {
    engine::web::askToNotify();
    return kept_.send(notification);
}

}  // namespace platform
