#include "leaderboard/LeaderBoardHandller.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>

#include <fmt/format.h>

#include "engine/Engine.h"
#include "engine/FillIn.h"
#include "leaderboard/LeaderboardDetailBox.h"
#include "platform/Services.h"
#include "platform/tree/TreeDatabase.h"
#include "platform/tree/TreeKey.h"
#include "platform/tree/ValueEvent.h"
#include "state/GameMode.h"
#include "state/Globals.h"

namespace {

constexpr const char* kRowTemplate = "Prefabs/UserProfile";
constexpr int kShownPlayers = 5;
// Rows are stacked here rather than by a grid layout: rows being replaced stay children of
// the container until the frame ends, and must not push the new ones down meanwhile.
constexpr float kRowGap = 8;

std::optional<std::int32_t> parseScore(const std::string& text) {
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || at != end || text.empty()) return std::nullopt;
    return value;
}

}  // namespace

void LeaderBoardHandller::NoTimeLimitModeLeaderboard() { showModeLeaderboard(GameMode::NoTimeLimit); }

void LeaderBoardHandller::TimeLimitModeLeaderboard() { showModeLeaderboard(GameMode::TimeChallenge); }

void LeaderBoardHandller::LimitedMovesModeLeaderboard() { showModeLeaderboard(GameMode::LimitedTries); }

void LeaderBoardHandller::showModeLeaderboard(const GameMode& gameMode) {
    showLeaderboard(LeaderboardPlace::ofMode(gameMode));
}

void LeaderBoardHandller::showDailyLeaderboard(const std::string& date, const GameMode& gameMode) {
    showLeaderboard(LeaderboardPlace::ofDay(date, gameMode));
}

void LeaderBoardHandller::showLeaderboard(const LeaderboardPlace& place) {
    removeRows();
    leaderBoardRecordsData.clear();
    shownPlace_ = place;
    shownMode_ = place.key();
    answered_ = false;
    setOwnRankLine("");
    // Only the shown leaderboard may change the rows: an earlier one's listener would
    // otherwise put its players under this one's name at its next change.
    modeListeners_.clear();

    auto* tree = platform::services().tree;
    if (!tree) {
        engine().log().warning("leaderboard {}: no tree database, nothing to show", shownMode_);
        return;
    }
    engine::Handle<LeaderBoardHandller> self(this);
    const std::string shown = shownMode_;
    // Ascending by score, so the last five are the five best, lowest first.
    modeListeners_[shown] = place.under(tree->root())
                                .orderByChild(place.scoreField)
                                .limitToLast(kShownPlayers)
                                .addValueListener([self, shown](const platform::ValueEvent& event) {
                                    if (auto* handler = self.get()) handler->onModeRecords(shown, event);
                                });
}

void LeaderBoardHandller::onModeRecords(const std::string& modeNode, const platform::ValueEvent& event) {
    if (modeNode != shownMode_) return;  // its listener has ended; nothing of it may show
    if (event.error) {
        engine().log().error("leaderboard {}: {}", modeNode, *event.error);
        return;
    }

    // Each answer is the whole top five: it replaces what the previous one listed.
    answered_ = true;
    leaderBoardRecordsData.clear();
    std::vector<platform::DataSnapshot> records;
    for (auto& record : event.snapshot.children()) {
        const auto score = record.child(shownPlace_.scoreField);
        if (!score.exists() || score.asText().empty()) {
            engine().log().error("leaderboard {}: a record has no score; the records after it are not read", modeNode);
            break;
        }
        records.push_back(std::move(record));
    }
    // The tree lists equal scores by key; where the place breaks ties, they are put in its
    // order (still lowest first, as the tree lists them).
    if (!shownPlace_.tieFields.empty()) {
        std::stable_sort(records.begin(), records.end(),
                         [this](const platform::DataSnapshot& a, const platform::DataSnapshot& b) {
                             return shownPlace_.ranksAbove(b.value(), a.value());
                         });
    }
    for (const auto& record : records) {
        const auto score = record.child(shownPlace_.scoreField);
        LeaderboardEntry entry;
        entry.UID = record.child(shownPlace_.nameField).asText();
        entry.Score = score.asText();
        entry.Rank = record.child(shownPlace_.rankField).asText();
        entry.PicUrl = record.child(shownPlace_.pictureField).asText();
        entry.Key = record.key();
        leaderBoardRecordsData.push_back(std::move(entry));
    }
    Globals::leaderboardRowsSeen[modeNode] = leaderBoardRecordsData;
    showNewRecords();
    showOwnRank(modeNode);
}

void LeaderBoardHandller::showOwnRank(const std::string& modeNode) {
    const std::string& id = Globals::id;
    const auto rows = shownRows();
    const bool ownRowShown =
        std::any_of(rows.begin(), rows.end(), [](const LeaderboardDetailBox* row) { return row->markedOwn(); });
    auto* tree = platform::services().tree;
    if (id.empty()) {
        // Under rows only: an empty board's own note says the same.
        if (rows.empty()) {
            setOwnRankLine("");
        } else {
            setOwnRankLine(engine().translate(kSignInToBeOnIt), kSignInToBeOnIt);
        }
        return;
    }
    if (ownRowShown || !tree || !platform::isValidTreeKey(id)) {
        setOwnRankLine("");
        return;
    }
    engine::Handle<LeaderBoardHandller> self(this);
    const platform::TreeRef board = shownPlace_.under(tree->root());
    const std::string scoreField = shownPlace_.scoreField;
    board.child(id).getValueOnce([self, board, modeNode, scoreField](const platform::ReadResult& result) {
        auto* handler = self.get();
        if (!handler || handler->shownMode_ != modeNode) return;
        const auto score = result.completed ? result.snapshot.child(scoreField).asInt32() : std::nullopt;
        if (!score || *score < 1) {
            handler->setOwnRankLine("");  // a player who has not scored here has no rank yet
            return;
        }
        // The rank is one more than the number of players with a higher score; ties share it.
        board.orderByChild(scoreField)
            .countFrom(
                platform::TreeValue(static_cast<long long>(*score) + 1),
                [self, modeNode, score = *score](const platform::CountResult& ahead) {
                    auto* shown = self.get();
                    if (!shown || shown->shownMode_ != modeNode) return;
                    if (!ahead.count) {
                        shown->engine().log().warning("leaderboard {}: the own rank is unknown: {}", modeNode,
                                                      ahead.error);
                        return;  // the line keeps what it said
                    }
                    shown->setOwnRankLine(engine::fillIn(shown->engine().translate("You: #{}  with {}"),
                                                         {std::to_string(*ahead.count + 1), std::to_string(score)}));
                });
    });
}

void LeaderBoardHandller::setOwnRankLine(const std::string& text, const std::string& source) {
    if (!ownRankText) return;
    ownRankText->text = text;
    ownRankText->source = source;
}

void LeaderBoardHandller::update() {
    auto* tree = platform::services().tree;
    const bool offline = tree && !tree->reachable();
    if (offlineNote && offlineNote->activeSelf() != offline) offlineNote->setActive(offline);
    // A leaderboard opened while the server is away hears nothing until it is back: it shows
    // the rows it last had, also when the panel or the menu was left and opened again.
    if (!offline || answered_ || !leaderBoardRecordsData.empty()) return;
    const auto seen = Globals::leaderboardRowsSeen.find(shownMode_);
    if (seen == Globals::leaderboardRowsSeen.end() || seen->second.empty()) return;
    leaderBoardRecordsData = seen->second;
    showNewRecords();
}

void LeaderBoardHandller::showNewRecords() {
    std::reverse(leaderBoardRecordsData.begin(), leaderBoardRecordsData.end());
    removeRows();
    if (!layout) {
        engine().log().error("leaderboard: the panel has no row container; no rows shown");
        return;
    }
    float y = 0;
    int shown = 0, place = 0;
    std::int32_t placeScore = 0;
    for (const auto& entry : leaderBoardRecordsData) {
        const auto score = parseScore(entry.Score);
        if (!score) {
            engine().log().warning("leaderboard {}: a score that is not a whole number is not listed", shownMode_);
            continue;
        }
        if (*score < 1) continue;  // players who never scored are not listed
        // Best first: a row shares the place of the row above when their scores are equal,
        // as the own-rank line counts only the players with a higher score.
        ++shown;
        if (shown == 1 || *score != placeScore) {
            place = shown;
            placeScore = *score;
        }

        auto row = engine().instantiate(kRowTemplate, layout.get());
        if (!row) return;  // the engine has said which template is missing
        auto* box = row->getComponent<LeaderboardDetailBox>();
        if (!box) {
            engine().log().error("leaderboard: the template '{}' has no LeaderboardDetailBox", kRowTemplate);
            row->destroy();
            return;
        }
        row->rect.y = y;
        y += row->rect.h + kRowGap;
        box->PlayerPlace(place);
        box->PlayerName(entry.UID);
        box->PlayerRank(entry.Rank);
        box->PlayerRankLabel(shownPlace_.rankLabel);
        box->PlayerScore(entry.Score);
        box->ProfilePictureURL(entry.PicUrl);
        box->MarkOwn(!Globals::id.empty() && entry.Key == Globals::id);
    }
}

std::vector<LeaderboardDetailBox*> LeaderBoardHandller::shownRows() const {
    std::vector<LeaderboardDetailBox*> rows;
    if (!layout) return rows;
    for (std::size_t i = 0; i < layout->childCount(); ++i) {
        engine::GameObject* child = layout->child(i);
        if (child->isPendingDestroy() || !child->activeSelf()) continue;
        if (auto* box = child->getComponent<LeaderboardDetailBox>()) rows.push_back(box);
    }
    return rows;
}

void LeaderBoardHandller::removeRows() {
    if (!layout) return;
    for (std::size_t i = 0; i < layout->childCount(); ++i) {
        engine::GameObject* child = layout->child(i);
        if (child->isPendingDestroy() || !child->getComponent<LeaderboardDetailBox>()) continue;
        // Hidden now, gone at the end of the frame: this frame already draws only the new rows.
        child->setActive(false);
        child->destroy();
    }
}

void LeaderBoardHandller::onDestroy() { modeListeners_.clear(); }
