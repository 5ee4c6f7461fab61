/*
 * Keeps channels and pending notifications in memory and writes the whole state to one JSON file
 * after a change. Construction loads that file, then drops the reminders already due. A sent
 * notification waits in pending_ until poll() takes it out, saves, logs it and hands it to the
 * display callback or the desktop notifier. channels_, pending_ and nextId_ are shared by all of
 * this without a lock, so calls must stay on one thread.
 */
#include "platform/notify/LocalNotificationScheduler.h"

// Index
//   the file's JSON form of channels and notifications
//   load and save
//   channels, sending, polling

#include <algorithm>
#include <climits>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/AtomicFile.h"
#include "engine/KeptFile.h"

namespace platform {

namespace {
using nlohmann::json;
using std::chrono::system_clock;

// The library maps a text that is not in this table to the first entry, so an unknown importance
// in the file reads as None instead of throwing.
NLOHMANN_JSON_SERIALIZE_ENUM(NotificationImportance, {
                                                         {NotificationImportance::None, "none"},
                                                         {NotificationImportance::Min, "min"},
                                                         {NotificationImportance::Low, "low"},
                                                         {NotificationImportance::Default, "default"},
                                                         {NotificationImportance::High, "high"},
                                                     })

json channelToJson(const NotificationChannel& c) {
    return {{"id", c.id},
            {"name", c.name},
            {"importance", c.importance},
            {"description", c.description},
            {"enableLights", c.enableLights},
            {"enableVibration", c.enableVibration},
            {"canShowBadge", c.canShowBadge},
            {"canBypassDoNotDisturb", c.canBypassDoNotDisturb}};
}

// at() throws on a missing key and get() on a wrong type, and load() then discards the whole file.
// A key added here as required therefore makes files saved without it count as damaged. The values
// are in the field order of NotificationChannel, since they initialise it by position.
NotificationChannel channelFromJson(const json& j) {
    return {j.at("id").get<std::string>(),
            j.at("name").get<std::string>(),
            j.at("importance").get<NotificationImportance>(),
            j.at("description").get<std::string>(),
            j.at("enableLights").get<bool>(),
            j.at("enableVibration").get<bool>(),
            j.at("canShowBadge").get<bool>(),
            j.at("canBypassDoNotDisturb").get<bool>()};
}

// The fire time is kept as milliseconds since 1970 UTC: exact, and free of time zones.
json pendingToJson(const PendingNotification& p) {
    const Notification& n = p.notification;
    // The cast cuts off anything finer than a millisecond: 1234.9 ms is stored as 1234.
    auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(n.fireTime.time_since_epoch()).count();
    return {{"id", p.id},
            {"title", n.title},
            {"text", n.text},
            {"smallIcon", n.smallIcon},
            {"largeIcon", n.largeIcon},
            {"fireTimeMs", millis},
            {"channelId", n.channelId}};
}

PendingNotification pendingFromJson(const json& j) {
    auto millis = std::chrono::milliseconds(j.at("fireTimeMs").get<std::int64_t>());
    return {j.at("id").get<int>(),
            {j.at("title").get<std::string>(), j.at("text").get<std::string>(), j.at("smallIcon").get<std::string>(),
             j.at("largeIcon").get<std::string>(),
             system_clock::time_point(std::chrono::duration_cast<system_clock::duration>(millis)),
             j.at("channelId").get<std::string>()}};
}
}  // namespace

LocalNotificationScheduler::LocalNotificationScheduler(std::filesystem::path dataFolder, engine::Log& log, Clock clock,
                                                       DesktopNotifications desktop)
    : dataFolder_(std::move(dataFolder)), log_(log), clock_(std::move(clock)), desktop_(desktop) {
    // load() has to come first, because withdrawOverdue() works on the pending_ it fills.
    load();
    withdrawOverdue(clock_());
}

void LocalNotificationScheduler::withdrawOverdue(system_clock::time_point launch) {
    const auto before = pending_.size();
    // A reminder due exactly at launch is withdrawn too, the same boundary as in poll(). Channels
    // are not touched.
    std::erase_if(pending_, [&](const auto& p) { return p.notification.fireTime <= launch; });
    const auto withdrawn = before - pending_.size();
    if (withdrawn == 0) return;
    log_.info("Notifications: {} reminder(s) fell due while the game was closed; withdrawn unshown", withdrawn);
    save();
}

void LocalNotificationScheduler::load() {
    // A handful of channels and reminders.
    constexpr std::uint64_t kMaxStateBytes = 1 << 20;
    // The limit is 1,048,576 bytes. Without a result the members keep their defaults: no channels,
    // nothing pending, next id 1.
    auto bytes = engine::readKeptFile(file(), kMaxStateBytes, log_, "Notifications");
    if (!bytes) return;
    try {
        json state = json::parse(bytes->begin(), bytes->end());
        // Everything is read into locals first and moved to the members at the end, so an
        // exception halfway leaves the scheduler empty rather than half filled.
        std::vector<NotificationChannel> channels;
        for (const auto& c : state.at("channels")) channels.push_back(channelFromJson(c));
        std::vector<PendingNotification> pending;
        for (const auto& p : state.at("pending")) pending.push_back(pendingFromJson(p));
        int nextId = state.at("nextId").get<int>();
        // With a saved nextId of 3 and a pending id of 7, the next id becomes 8.
        for (const auto& p : pending) nextId = std::max(nextId, p.id + 1);  // ids are never reused
        channels_ = std::move(channels);
        pending_ = std::move(pending);
        nextId_ = nextId;
    } catch (const json::exception& e) {
        // Nothing here changes the damaged file; the next successful save() replaces it.
        log_.warning("Notifications: {} is damaged ({}); starting with none", file().string(), e.what());
    }
}

void LocalNotificationScheduler::save() {
    json channels = json::array();
    for (const auto& c : channels_) channels.push_back(channelToJson(c));
    json pending = json::array();
    for (const auto& p : pending_) pending.push_back(pendingToJson(p));
    json state = {{"nextId", nextId_}, {"channels", channels}, {"pending", pending}};
    // By default dump() throws on text that is not valid UTF-8. With `replace`, the bad bytes
    // become U+FFFD in the file, and the notification in memory keeps its own text.
    std::string text = state.dump(2, ' ', false, json::error_handler_t::replace);
    std::string error;
    // A failed write is only logged. The state in memory stays in force, and the next save()
    // writes all of it again.
    if (!engine::writeFileAtomically(file(), text, &error)) {
        log_.warning("Notifications: cannot keep them for the next start: {}", error);
    }
}

const NotificationChannel* LocalNotificationScheduler::findChannel(std::string_view id) const {
    auto it = std::find_if(channels_.begin(), channels_.end(), [&](const auto& c) { return c.id == id; });
    // The pointer leads into channels_, so it must not be kept across registerChannel() or
    // deleteChannel().
    return it == channels_.end() ? nullptr : &*it;
}

void LocalNotificationScheduler::registerChannel(const NotificationChannel& channel) {
    auto it = std::find_if(channels_.begin(), channels_.end(), [&](const auto& c) { return c.id == channel.id; });
    if (it != channels_.end()) {
        // Registering an unchanged channel again costs no file write. A changed one is replaced in
        // place and keeps its position in the list.
        if (*it == channel) return;
        *it = channel;
    } else {
        channels_.push_back(channel);
    }
    save();
}

int LocalNotificationScheduler::send(const Notification& notification) {
    if (!findChannel(notification.channelId)) {
        log_.warning("Notifications: \"{}\" not sent: channel \"{}\" is not registered", notification.title,
                     notification.channelId);
        return -1;
    }
    // Tested before the increment, which would overflow on INT_MAX. The id after INT_MAX - 1 is 1.
    if (nextId_ == INT_MAX) nextId_ = 1;  // a few billion notifications later, start again
    int id = nextId_++;
    // The fire time is not checked: one already past is accepted and shown at the next poll().
    pending_.push_back({id, notification});
    save();
    return id;
}

void LocalNotificationScheduler::deleteChannel(std::string_view channelId) {
    auto channelsBefore = channels_.size();
    auto pendingBefore = pending_.size();
    std::erase_if(channels_, [&](const auto& c) { return c.id == channelId; });
    std::erase_if(pending_, [&](const auto& p) { return p.notification.channelId == channelId; });
    // An unknown id with nothing pending on it changes neither count, so the file is not
    // rewritten.
    if (channels_.size() != channelsBefore || pending_.size() != pendingBefore) save();
}

int LocalNotificationScheduler::poll(system_clock::time_point now) {
    std::vector<PendingNotification> due;
    // The predicate also collects what it removes. That works because it runs exactly once for
    // each element, in order.
    std::erase_if(pending_, [&](const auto& p) {
        if (p.notification.fireTime > now) return false;
        due.push_back(p);
        return true;
    });
    if (due.empty()) return 0;
    // Removed from the file before they are shown: a crash in between loses a reminder
    // rather than showing it twice.
    save();
    // Stable, so reminders with the same fire time are shown in the order they were sent.
    std::stable_sort(due.begin(), due.end(),
                     [](const auto& a, const auto& b) { return a.notification.fireTime < b.notification.fireTime; });
    // The loop runs over the local list, so a display callback may call send() without disturbing
    // it.
    for (const auto& p : due) {
        const Notification& n = p.notification;
        log_.info("Notification shown [{}] {}: {}", n.channelId, n.title, n.text);
        const NotificationChannel* channel = findChannel(n.channelId);
        // Relies on the order of the enum: None, Min and Low are quiet, Default and High are not.
        // A reminder whose channel is gone is shown as a normal one.
        const bool quiet = channel && channel->importance <= NotificationImportance::Low;
        // A display callback takes precedence, even when desktop notifications are off.
        if (display_) {
            display_(n.title, n.text, quiet);
        } else if (desktop_ == DesktopNotifications::WhenAvailable) {
            notifier_.show(n.title, n.text, quiet);
        }
    }
    // Counts what was due and removed, whether or not the display or notify-send succeeded.
    return static_cast<int>(due.size());
}

}  // namespace platform
