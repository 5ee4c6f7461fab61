#include "leaderboard/LeaderboardDetailBox.h"

#include "engine/Engine.h"
#include "engine/WebClient.h"
#include "engine/WebRequest.h"
#include "platform/Services.h"
#include "platform/Settings.h"

namespace {

engine::WebRequestOptions pictureDownload() {
    static const platform::Settings defaults;
    const platform::Settings& settings = platform::services().settings ? *platform::services().settings : defaults;
    engine::WebRequestOptions options;
    // Never file:// or anything else: the address is another player's words, and must not
    // make this device read its own files or speak other protocols.
    options.allowedSchemes = {"http", "https"};
    options.connectTimeoutSeconds = settings.downloadConnectTimeoutSeconds;
    options.timeoutSeconds = settings.downloadTimeoutSeconds;
    options.maxBytes = static_cast<std::size_t>(settings.downloadMaxBytes);  // checked positive on load
    options.decodePicture = true;
    return options;
}

}  // namespace

void LeaderboardDetailBox::PlayerPlace(int place) {
    if (Place) Place->text = std::to_string(place);
}

void LeaderboardDetailBox::PlayerName(const std::string& value) {
    if (Name) Name->text = value;
}

void LeaderboardDetailBox::PlayerRank(const std::string& value) {
    if (Rank) Rank->text = value;
}

void LeaderboardDetailBox::PlayerRankLabel(const std::string& english) {
    if (!RankLabel || RankLabel->source == english) return;
    RankLabel->source = english;
    RankLabel->text = engine().translate(english);
}

void LeaderboardDetailBox::PlayerScore(const std::string& value) {
    if (Score) Score->text = value;
}

void LeaderboardDetailBox::MarkOwn(bool own) {
    if (OwnMark) OwnMark->setActive(own);
}

void LeaderboardDetailBox::ProfilePictureURL(const std::string& value) {
    imageURL = value;
    pictureAwaited_ = true;
    if (gameObject().isLive() && gameObject().activeInScene()) startRoutine("LoadImage", LoadImage(imageURL));
}

void LeaderboardDetailBox::onEnable() {
    if (pictureAwaited_ && !isRoutineRunning("LoadImage")) startRoutine("LoadImage", LoadImage(imageURL));
}

engine::Routine LeaderboardDetailBox::LoadImage(std::string url) {
    const auto request = engine().web().get(std::move(url), pictureDownload());
    engine::WaitForDone done(*request);
    co_await done;
    showLoaded(*request);
    // The first load to finish has the last word; a slower one must not replace it.
    stopRoutine("LoadImage");
}

void LeaderboardDetailBox::showLoaded(const engine::WebRequest& request) {
    pictureAwaited_ = false;
    if (!ProfilePic) return;
    if (auto picture = request.picture()) {
        ProfilePic->picture = std::move(picture);
        return;
    }
    // The web client has logged the address in its safe form (no query, no user); the
    // row adds only what it did about it.
    const std::string why = request.error().empty() ? std::string("not a PNG picture") : request.error();
    engine().log().warning("leaderboard row: profile picture not shown ({}); placeholder instead", why);
    ProfilePic->picture = placeholder;
}
