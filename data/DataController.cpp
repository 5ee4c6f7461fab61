#include "data/DataController.h"

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <variant>

#include <nlohmann/json.hpp>

#include "data/LeaderBoardData.h"
#include "data/UserData.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/WebClient.h"
#include "engine/WebRequest.h"
#include "platform/Services.h"
#include "platform/play/PressLog.h"
#include "platform/tree/TreeDatabase.h"
#include "platform/tree/TreeKey.h"
#include "state/GameMode.h"
#include "state/Globals.h"
#include "state/LeaderboardPlace.h"

namespace {

// Every level of a mode not yet won.
constexpr const char* kNewStarStatus = "||||||||||";

std::optional<std::string> textField(const platform::DataSnapshot& record, const char* key) {
    if (!record.hasChild(key)) return std::nullopt;
    return record.child(key).asText();
}

int intField(const platform::DataSnapshot& record, const char* key) { return record.child(key).asInt32().value_or(0); }

/// A boost flag is owned when the shop stored it under the player node.
bool ownedUnderPlayer(const platform::DataSnapshot& player, const char* key) {
    return player.child(key).asInt32().value_or(0) == 1;
}

}  // namespace

void DataController::awake() {
    // The screen controller asks for the boost flags in its own creation step, which may run
    // before this object starts: the references must be there from creation on.
    if (auto* tree = platform::services().tree) {
        playerInfoRef = tree->root();
        leaderboardRef = tree->root();
        // A player who signed in while the server was away has no records loaded yet.
        recordsAwaitServer_ = !Globals::id.empty() && Globals::UserDataRef.empty() && !tree->reachable();
    } else {
        engine().log().warning("no tree database: player data stays on this device only");
    }
    leaderBoard = {"Top scores"};
}

void DataController::update() {
    // Records that could not be read while the server was away are loaded once it answers
    // again, so that the star marks and boosts of the player hold from then on.
    if (!recordsAwaitServer_) return;
    const auto* tree = platform::services().tree;
    if (!tree || !tree->reachable()) return;
    recordsAwaitServer_ = false;
    GetPlayerInfo();
}

platform::TreeRef DataController::playerNode(const platform::TreeRef& base) const {
    if (Globals::id.empty() || !base.valid()) return {};
    return base.child("Player").child(Globals::id);
}

// ---------------------------------------------------------------- record creation and load

void DataController::writeNewUser(const std::string& id, const std::string& email, const std::string& name, int level,
                                  int score, const std::string& profilePic) {
    engine().log().info("creating the records of a new player, picture at {}", engine::quote(profilePic));
    (void)id;  // every path uses Globals::id, which the caller has set to it
    _name = name;
    _Email = email;
    _levelNo = level;
    _score = score;
    startRoutine("FetchTextures", FetchTextures(profilePic));
}

engine::Routine DataController::FetchTextures(std::string profilePic) {
    engine().log().info("fetching the new player's picture");
    // The address comes from the sign-in service: only web addresses are fetched.
    engine::WebRequestOptions options;
    options.allowedSchemes = {"http", "https"};
    options.decodePicture = true;
    imgUrl = engine().web().get(profilePic, options);
    auto request = imgUrl;
    engine::WaitForDone downloaded(*request);
    co_await downloaded;
    // A failed download does not stop the creation.
    if (img && request->picture()) img->picture = request->picture();

    UserData record;
    record.Email = _Email;
    record.Name = _name;
    record.Level = _levelNo;
    record.Score = _score;
    record.StarStatus = kNewStarStatus;
    auto recordValue = platform::TreeValue::parseJson(record.ToJson());
    // The load waits for the answer, so that it reads the records as they are kept.
    auto recordsSettled = std::make_shared<bool>(true);
    if (auto player = playerNode(playerInfoRef); player.valid() && recordValue) {
        // A player who already has records (signed in on another device, or on this one
        // before its preferences were lost) keeps them: only what is missing is made,
        // in one compare-and-set on the player node, so that a record written meanwhile by
        // another device is never replaced by an empty one.
        engine::Handle<DataController> self(this);
        *recordsSettled = false;
        player.runTransaction(
            [recordValue = *recordValue](platform::MutableData& node) {
                platform::TreeValue value = node.value();
                bool added = false;
                for (const GameMode* mode : kGameModes) {
                    const platform::TreeValue& existing = value.child(mode->treeNode);
                    if (!existing.isRecord()) {
                        value.setChild(mode->treeNode, recordValue);
                        added = true;
                        continue;
                    }
                    // A record that lacks fields (a win stored before the record was made)
                    // gets only the missing ones.
                    platform::TreeValue completed = existing;
                    for (const auto& [field, fresh] : recordValue.children()) {
                        if (!completed.child(field).isNull()) continue;
                        completed.setChild(field, fresh);
                        added = true;
                    }
                    value.setChild(mode->treeNode, std::move(completed));
                }
                if (!added) return platform::TransactionStep::Abort;
                node.setValue(std::move(value));
                return platform::TransactionStep::Success;
            },
            [self, recordsSettled](const platform::TransactionOutcome& outcome) {
                *recordsSettled = true;
                auto* controller = self.get();
                if (!controller) return;
                if (outcome.error) {
                    controller->engine().log().error("the new player's records could not be made: {}", *outcome.error);
                } else if (!outcome.committed) {
                    controller->engine().log().info("the player's records exist already; they are loaded as they are");
                }
            });
    }
    LeaderBoardData entry;
    entry.Name = _name.value_or("");
    entry.PicUrl = profilePic;
    auto entryValue = platform::TreeValue::parseJson(entry.ToJson());
    if (!Globals::id.empty() && leaderboardRef.valid() && entryValue) {
        // Likewise a leaderboard entry gets only the fields it lacks: an existing one holds the
        // player's progress, and one that a win made before the records has no name yet.
        for (const GameMode* mode : kGameModes) {
            leaderboardRef.child("LeaderBoard")
                .child(mode->treeNode)
                .child(Globals::id)
                .runTransaction(
                    [entryValue = *entryValue](platform::MutableData& node) {
                        platform::TreeValue completed = node.value().isRecord() ? node.value() : entryValue;
                        for (const auto& [field, fresh] : entryValue.children())
                            if (completed.child(field).isNull()) completed.setChild(field, fresh);
                        if (completed == node.value()) return platform::TransactionStep::Abort;
                        node.setValue(std::move(completed));
                        return platform::TransactionStep::Success;
                    },
                    [](const platform::TransactionOutcome&) {});
        }
    }
    co_await engine::WaitForSeconds{0.1};
    engine::WaitUntil settled([recordsSettled] { return *recordsSettled; });
    co_await settled;
    GetPlayerInfo();
}

void DataController::GetPlayerInfo() {
    auto player = playerNode(playerInfoRef);
    if (!player.valid()) return;
    engine().log().info("loading the records of player {}", Globals::id);
    engine::Handle<DataController> self(this);
    ++playerInfoLoads_;
    player.getValueOnce([self](const platform::ReadResult& result) {
        DataController* controller = self.get();
        if (!controller) return;
        --controller->playerInfoLoads_;
        if (result.faulted) {
            controller->engine().log().error("GetPlayerInfo-ERROR----------> {}", result.error);
            const auto* tree = platform::services().tree;
            if (tree && !tree->reachable()) controller->recordsAwaitServer_ = true;
            return;
        }
        if (!result.completed) return;
        std::vector<std::shared_ptr<UserData>> records;
        for (const auto& child : result.snapshot.children()) {
            if (!child.value().isRecord()) continue;  // the boost flags stored beside the records
            auto record = std::make_shared<UserData>();
            record->Name = textField(child, "Name");
            record->Email = textField(child, "Email");
            record->StarStatus = textField(child, "StarStatus");
            record->Level = intField(child, "Level");
            record->Score = intField(child, "Score");
            record->HintInAppStatus = intField(child, "HintInAppStatus");
            record->TimeInAppStatus = intField(child, "TimeInAppStatus");
            record->MovesInAppStatus = intField(child, "MovesInAppStatus");
            controller->engine().log().info("record {}: {}", engine::quote(child.key()),
                                            engine::quote(record->ToString()));
            records.push_back(std::move(record));
        }
        controller->engine().log().info("{} mode records loaded", records.size());
        controller->userData = records;
        Globals::UserDataRef = std::move(records);
        // A boost bought in an earlier run is stored beside the records: it holds again now.
        if (ownedUnderPlayer(result.snapshot, "HintInAppStatus")) Globals::isHintIncreased = true;
        if (ownedUnderPlayer(result.snapshot, "TimeInAppStatus")) Globals::istimeIncrease = true;
        if (ownedUnderPlayer(result.snapshot, "MovesInAppStatus")) Globals::ismoveIncrease = true;
    });
}

// ---------------------------------------------------------------- progress writes

// Each field of a player's progress joins what the tree holds by its own rule, on the server
// inside one commit, so two devices, an outbox sent late or twice, never take progress back:
//   Level       the highest level won (level selection opens up to it, so it only grows);
//   StarStatus  each level's highest mark;
//   Score       the score of the last win, as the server's commits order the wins;
//   boost flags the highest, so a bought boost stays bought.
// The leaderboard entry's Level and Score are copies of the record's, made in the same commit
// from the merged values, so the two never disagree.

void DataController::progressMerge(const GameMode& mode, const char* field, platform::TreeMergeChange change,
                                   bool alsoOnLeaderboard) {
    if (Globals::id.empty() || !playerInfoRef.valid()) return;
    const platform::TreePath recordField = {"Player", Globals::id, std::string(mode.treeNode), field};
    change.path = recordField;
    platform::TreeMergeUpdate update = {std::move(change)};
    if (alsoOnLeaderboard)
        update.push_back(platform::TreeMergeChange{{"LeaderBoard", std::string(mode.treeNode), Globals::id, field},
                                                   platform::TreeMergeRule::SameAs,
                                                   {},
                                                   recordField,
                                                   {}});
    playerInfoRef.mergeUpdate(std::move(update));
}

void DataController::scoreWrite(const GameMode& mode, int score) {
    progressMerge(mode, "Score", {{}, platform::TreeMergeRule::Replace, score, {}, {}}, true);
}

void DataController::UpdateWin(const GameMode& mode, int score, int level) {
    if (Globals::id.empty() || !playerInfoRef.valid()) return;
    const auto recordField = [&](const char* field) {
        return platform::TreePath{"Player", Globals::id, std::string(mode.treeNode), field};
    };
    const auto boardField = [&](const char* field) {
        return platform::TreePath{"LeaderBoard", std::string(mode.treeNode), Globals::id, field};
    };
    using Rule = platform::TreeMergeRule;
    playerInfoRef.mergeUpdate({
        {recordField("Score"), Rule::Replace, score, {}, {}},
        {recordField("Level"), Rule::Highest, level, {}, {}},
        {boardField("Score"), Rule::SameAs, {}, recordField("Score"), {}},
        {boardField("Level"), Rule::SameAs, {}, recordField("Level"), {}},
    });
}

void DataController::levelWrite(const GameMode& mode, int level, int starValue, bool status) {
    if (status) progressMerge(mode, "Level", {{}, platform::TreeMergeRule::Highest, level, {}, {}}, true);
    CalculateStarValue(level, starValue);
}

void DataController::UpdateScoreToNoTimeLimitMode(int score) { scoreWrite(GameMode::NoTimeLimit, score); }
void DataController::UpdateScoreToTimeLimitMode(int score) { scoreWrite(GameMode::TimeChallenge, score); }
void DataController::UpdateScoreLimitedTriesMode(int score) { scoreWrite(GameMode::LimitedTries, score); }
void DataController::UpdateLevelToNoTimeLimitMode(int level, int starValue, bool status) {
    levelWrite(GameMode::NoTimeLimit, level, starValue, status);
}
void DataController::UpdateLevelToTimeLimitMode(int level, int starValue, bool status) {
    levelWrite(GameMode::TimeChallenge, level, starValue, status);
}
void DataController::UpdateLevelToLimitedTriesMode(int level, int starValue, bool status) {
    levelWrite(GameMode::LimitedTries, level, starValue, status);
}

void DataController::CalculateStarValue(int Levelno, int /*starValue: the mark is "1" whatever the stars*/) {
    // The mode comes from the global state, not from the level write that runs this.
    const GameMode* mode = currentGameMode();
    if (!mode) return;
    // The held string, when the records are loaded, or a new record's: either way the tree
    // joins the mark with the marks it holds, so a win before the records arrive keeps its mark.
    const auto& held = Globals::UserDataRef;
    const std::shared_ptr<UserData> record =
        mode->treePosition < held.size() ? held[mode->treePosition] : std::shared_ptr<UserData>();
    str = record && record->StarStatus ? *record->StarStatus : std::string(kNewStarStatus);
    if (Levelno < 1 || Levelno > static_cast<int>(str->size())) return;
    const std::string marked = replaceChar(*str, '1', Levelno - 1);
    // The next update of this mode in the same run starts from the new string.
    if (record) record->StarStatus = marked;
    progressMerge(*mode, "StarStatus", {{}, platform::TreeMergeRule::Stars, marked, {}, {}}, false);
}

std::string DataController::replaceChar(const std::string& str, char ch, int index) {
    if (index < 0 || index >= static_cast<int>(str.size())) return str;
    std::string result = str;
    result[static_cast<std::size_t>(index)] = ch;
    return result;
}

void DataController::UpdateLevelNumber(int level) {
    if (Globals::id.empty() || !leaderboardRef.valid()) return;
    leaderboardRef.child("LeaderBoard").child(Globals::id).child("Level").setValue(level);
}

void DataController::UpdateScore(int score) {
    if (Globals::id.empty() || !leaderboardRef.valid()) return;
    leaderboardRef.child("LeaderBoard").child(Globals::id).child("Score").setValue(score);
}

// ---------------------------------------------------------------- single-value reads

template <class Apply>
void DataController::readChildRecords(const platform::TreeRef& node, bool logFaults, Apply apply) {
    engine::Handle<DataController> self(this);
    node.getValueOnce([self, logFaults, apply](const platform::ReadResult& result) {
        DataController* controller = self.get();
        if (!controller) return;
        if (result.faulted) {
            if (logFaults) controller->engine().log().warning("a progress read failed: {}", result.error);
            return;
        }
        if (!result.completed) return;
        apply(*controller, result.snapshot);
    });
}

namespace {
/// The last record among the node's children that has the field decides; other children
/// are skipped.
void fromLastRecord(const platform::DataSnapshot& node, const char* key, int& held) {
    for (const auto& child : node.children()) {
        if (child.value().isRecord() && child.hasChild(key)) held = child.child(key).asInt32().value_or(held);
    }
}
}  // namespace

int DataController::boostRead(const char* key, int DataController::*status, bool& globalFlag) {
    if (auto player = playerNode(playerInfoRef); player.valid()) {
        bool* flag = &globalFlag;  // one of Globals' flags: static, so it outlives the read
        readChildRecords(player, false, [key, status, flag](DataController& c, const platform::DataSnapshot& node) {
            fromLastRecord(node, key, c.*status);
            // The shop stores an owned boost beside the mode records.
            if (ownedUnderPlayer(node, key)) c.*status = 1;
            if (c.*status == 1) *flag = true;
        });
    }
    return this->*status;
}

int DataController::GetHintInAppStatus() {
    return boostRead("HintInAppStatus", &DataController::hintStatus, Globals::isHintIncreased);
}
int DataController::GetTimeInAppStatus() {
    return boostRead("TimeInAppStatus", &DataController::timeStatus, Globals::istimeIncrease);
}
int DataController::GetMovesInAppStatus() {
    return boostRead("MovesInAppStatus", &DataController::movesStatus, Globals::ismoveIncrease);
}

int DataController::GetPreviousScore() {
    if (!Globals::id.empty() && leaderboardRef.valid()) {
        readChildRecords(leaderboardRef.child("LeaderBoard").child(Globals::id), false,
                         [](DataController& c, const platform::DataSnapshot& node) {
                             fromLastRecord(node, "Score", c.playerscore);
                         });
    }
    return playerscore;
}

std::optional<std::string> DataController::GetLevelNo() {
    if (!Globals::id.empty() && leaderboardRef.valid()) {
        readChildRecords(leaderboardRef.child("LeaderBoard").child(Globals::id), false,
                         [](DataController& c, const platform::DataSnapshot& node) {
                             for (const auto& child : node.children()) {
                                 if (child.value().isRecord() && child.hasChild("Level"))
                                     c.levelNo = child.child("Level").asText();
                             }
                         });
    }
    return levelNo;
}

int DataController::GetScore() {
    if (!Globals::id.empty() && leaderboardRef.valid()) {
        readChildRecords(
            leaderboardRef.child("LeaderBoard").child(Globals::id), false,
            [](DataController& c, const platform::DataSnapshot& node) { fromLastRecord(node, "Score", c.UserScore); });
    }
    return UserScore;
}

void DataController::readModeRecord(const GameMode& mode, int DataController::*level, int DataController::*score,
                                    bool withStars) {
    if (Globals::id.empty()) return;
    if (auto* tree = platform::services().tree) playerInfoRef = tree->root();
    auto player = playerNode(playerInfoRef);
    if (!player.valid()) return;
    // The mode record's own fields: the node is one record, not a list of them.
    readChildRecords(player.child(mode.treeNode), true,
                     [level, score, withStars](DataController& c, const platform::DataSnapshot& record) {
                         if (!record.value().isRecord()) return;
                         if (auto value = record.child("Level").asInt32()) c.*level = *value;
                         if (auto value = record.child("Score").asInt32()) c.*score = *value;
                         if (withStars && record.hasChild("StarStatus"))
                             c.StarStatus = record.child("StarStatus").asText();
                     });
}

void DataController::GetNoTimeLimitLevelData() {
    readModeRecord(GameMode::NoTimeLimit, &DataController::Mode1lvl, &DataController::Mode1Score, true);
}
void DataController::GetTimeLimitLevelData() {
    readModeRecord(GameMode::TimeChallenge, &DataController::Mode2lvl, &DataController::Mode2Score, false);
}
void DataController::GetLtdMoveData() {
    readModeRecord(GameMode::LimitedTries, &DataController::Mode3lvl, &DataController::Mode3Score, false);
}

// ---------------------------------------------------------------- leaders and boosts

void DataController::StartListener() {
    auto* tree = platform::services().tree;
    if (!tree) return;
    engine::Handle<DataController> self(this);
    leadersListener_ =
        tree->reference("Leaders").orderByChild("score").addValueListener([self](const platform::ValueEvent& event) {
            DataController* c = self.get();
            if (!c) return;
            if (event.error) {
                c->engine().log().error("leaders: {}", *event.error);
                return;
            }
            c->engine().log().info("leaders changed");
            const std::string title = c->leaderBoard.empty() ? std::string("Top scores") : c->leaderBoard.front();
            c->leaderBoard = {title};
            for (const auto& entry : event.snapshot.children()) {
                if (!entry.hasChild("score")) {
                    c->engine().log().error("the leaders list holds an entry without a score");
                    break;
                }
                c->engine().log().info("leader {}: {}", engine::quote(entry.child("score").asText()),
                                       engine::quote(entry.child("email").asText()));
                // Ascending scores, each inserted right after the title: best first in the end.
                c->leaderBoard.insert(c->leaderBoard.begin() + 1,
                                      entry.child("score").asText() + "  " + entry.child("email").asText());
            }
        });
}

void DataController::AddScore(int score) {
    if (score == 0) {
        engine().log().info("invalid score or email.");
        return;
    }
    auto* tree = platform::services().tree;
    if (!tree || Globals::id.empty()) return;
    engine().log().info("adding {} to the leaders", score);
    // The entry names its player by uid, not by e-mail: the list is read by every player, and
    // the rules let a player write only an entry that names them.
    const std::string uid = Globals::id;
    engine::Handle<DataController> self(this);
    tree->reference("Leaders").runTransaction(
        [score, uid](platform::MutableData& data) {
            // Entries under numbered keys, also when a number is missing (0, 1, 3). Each keeps
            // its key: the new entry takes the lowest one's place, or the first free number, so
            // that no other player's entry is moved.
            std::map<int, platform::TreeValue> entries;
            for (const auto& [key, entry] : data.value().children()) {
                if (const int number = platform::treeKeyAsInteger(key).value_or(-1); number >= 0)
                    entries.emplace(number, entry);
            }
            int place = 0;
            if (static_cast<int>(entries.size()) >= MaxScores) {
                std::int64_t lowest = std::numeric_limits<std::int64_t>::max();
                std::optional<int> lowestEntry;
                for (const auto& [number, entry] : entries) {
                    if (!entry.isRecord()) continue;
                    auto value = entry.child("score").toInt64();
                    if (!value) continue;
                    if (*value < lowest) {
                        lowest = *value;
                        lowestEntry = number;
                    }
                }
                // With no entry scored at all (bad data), the first one gives way.
                if (lowestEntry && score < lowest) return platform::TransactionStep::Abort;
                place = lowestEntry.value_or(entries.begin()->first);
            } else {
                while (entries.contains(place)) ++place;
            }
            entries[place] = platform::TreeValue::record({{"score", score}, {"email", uid}});
            platform::TreeValue::Children children;
            for (auto& [number, entry] : entries) children.emplace(std::to_string(number), std::move(entry));
            data.setValue(platform::TreeValue::record(std::move(children)));
            return platform::TransactionStep::Success;
        },
        [self](const platform::TransactionOutcome& outcome) {
            DataController* c = self.get();
            if (!c) return;
            if (outcome.error) {
                c->engine().log().warning("leaders transaction failed: {}", *outcome.error);
            } else if (outcome.committed) {
                c->engine().log().info("Transaction complete.");
            }
        });
}

void DataController::boostWrite(const char* key, int status, bool& globalFlag) {
    auto player = playerNode(playerInfoRef);
    if (!player.valid()) {
        // Nobody signed in: there is nowhere to keep it, and it holds for this run only.
        if (status == 1) globalFlag = true;
        return;
    }
    // The boost counts as bought once its flag is stored, so a crash right after the shop shows
    // it cannot take it back. The flag lives in the global state, which outlives this scene.
    engine::Handle<DataController> self(this);
    bool* flag = &globalFlag;
    player.mergeUpdate({{{key}, platform::TreeMergeRule::Highest, status, {}, {}}},
                       [self, flag, status, key](const std::optional<std::string>& error) {
                           if (!error) {
                               if (status == 1) *flag = true;
                           } else if (DataController* c = self.get()) {
                               c->engine().log().warning("the boost {} was not stored: {}", key, *error);
                           }
                       });
}

void DataController::UpdateHintInApp(int status) { boostWrite("HintInAppStatus", status, Globals::isHintIncreased); }
void DataController::UpdateTimeInApp(int status) { boostWrite("TimeInAppStatus", status, Globals::istimeIncrease); }
void DataController::UpdateMovesInApp(int status) { boostWrite("MovesInAppStatus", status, Globals::ismoveIncrease); }

void DataController::SendDailyWin(const FinishedBoard& board) {
    if (Globals::id.empty() || !leaderboardRef.valid() || board.dailyDate.empty() || !board.won) return;
    const GameMode* mode = gameModeNamed(board.mode);
    if (!mode) return;
    // The entry's figures are what the server finds when it plays the presses on the day's
    // deal, so the entry the game keeps is the one the server stores.
    const auto judged = play::judgeWin(board.deal, board.presses, {});
    if (const auto* why = std::get_if<std::string>(&judged)) {
        engine().log().warning("the day's win of {} is not sent: {}", board.dailyDate, *why);
        return;
    }
    const auto& won = std::get<play::WonBoard>(judged);
    const nlohmann::json entry = {{"score", won.score},
                                  {"moves", won.moves},
                                  {"seconds", won.seconds},
                                  {"presses", play::pressesText(board.presses)},
                                  {"name", Globals::logedInUsername},
                                  {"picture", Globals::logedInUserPicture}};
    auto value = platform::TreeValue::parseJson(entry.dump());
    if (!value) return;
    const LeaderboardPlace place = LeaderboardPlace::ofDay(board.dailyDate, *mode);
    // Every win of a board scores the same: the fewer presses, then the fewer seconds make the
    // better one. The tree keeps the better of this entry and the one it holds, by the rule the
    // server checks, so the win can wait in the outbox for a server that is away.
    std::vector<std::string> by = {place.scoreField};
    for (const auto& field : place.tieFields) by.push_back("-" + field);
    place.under(leaderboardRef)
        .mergeUpdate({{{Globals::id}, platform::TreeMergeRule::Better, *value, {}, std::move(by)}});
}
