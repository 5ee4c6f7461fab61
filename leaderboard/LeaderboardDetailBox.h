#pragma once
// One row of a leaderboard ("Prefabs/UserProfile"): the row's place, the player's name, level
// (or moves on a day's board), score and picture. The row fetches its own picture; the address was written into the
// tree by another player's device, so only http(s) is fetched, within the download limits, and anything that does not
// arrive as a picture leaves the neutral placeholder in its place.

#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/ui/PictureDisplay.h"
#include "engine/ui/Text.h"

namespace engine {
class Picture;
class WebRequest;
}  // namespace engine

class LeaderboardDetailBox : public engine::Component {
public:
    // Set by the template.
    /// The row's place on the board, 1 for the best.
    engine::Handle<engine::Text> Place;
    engine::Handle<engine::Text> Name;
    engine::Handle<engine::Text> Rank;
    /// The rank column's label.
    engine::Handle<engine::Text> RankLabel;
    engine::Handle<engine::Text> Score;
    engine::Handle<engine::PictureDisplay> ProfilePic;
    /// Shown on the signed-in player's own row only.
    engine::Handle<engine::GameObject> OwnMark;
    /// The address of the picture being or last loaded.
    std::string imageURL;
    /// Shown until the player's picture arrives, and instead of it when it cannot be had.
    std::shared_ptr<engine::Picture> placeholder;

    void PlayerPlace(int place);
    void PlayerName(const std::string& value);
    /// The rank column; the leaderboard puts the player's level there.
    void PlayerRank(const std::string& value);
    /// What the rank column holds, in English ("Level", "Moves"); shown in the player's language.
    void PlayerRankLabel(const std::string& english);
    void PlayerScore(const std::string& value);
    /// Marks the row as the signed-in player's own, or not.
    void MarkOwn(bool own);
    bool markedOwn() const { return OwnMark && OwnMark->activeSelf(); }
    /// Remember the address and start loading it ("LoadImage"). Setting it again starts a
    /// second load: the first of them to finish shows its result and stops the other.
    void ProfilePictureURL(const std::string& value);

protected:
    void onEnable() override;

private:
    engine::Routine LoadImage(std::string url);
    void showLoaded(const engine::WebRequest& request);

    // A row made or hidden while its panel is hidden cannot run its load; it loads when shown.
    bool pictureAwaited_ = false;
};
