#pragma once
// The game modes and every name and number the game ties to each: the text stored in
// Globals::gameMode, the number a win sends as its star value, the mode's place among a
// player's records read back from the tree, its tree node, its table in the record store,
// the global list of its local level records, and its carousel picture. Everything that
// needs to know "which mode" asks this table instead of comparing names.
//
// Three modes are one player's and keep records; "TwoPlayers" is two players taking turns
// on one device, and nothing of its boards is kept: it has no records, no tree node, no
// table and no carousel picture.

#include <array>
#include <cassert>
#include <cstddef>
#include <memory>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "engine/English.h"
#include "state/Globals.h"

/// One of Globals' three lists of local level records; each mode has a record type of its own.
using LevelRecordList = std::variant<std::vector<std::shared_ptr<NoLimit>>*, std::vector<std::shared_ptr<TImeLimit>>*,
                                     std::vector<std::shared_ptr<LimitedMoves>>*>;
/// The record type of a list that GameMode::visitRecords hands on.
template <class List>
using LevelRecordOf = typename std::remove_cvref_t<List>::value_type::element_type;

struct GameMode {
    std::string_view name;  ///< the mode button's name and the value of Globals::gameMode
    int number;             ///< 1-3; the star value every level write of a win carries
    /// Place of the mode's record among the player's records as the tree returns them, in
    /// ascending order of their node names; Globals::UserDataRef is indexed by it.
    std::size_t treePosition;
    std::string_view treeNode;         ///< the mode's node under the player and under "LeaderBoard"
    std::string_view recordTable;      ///< the mode's table in the local record store
    std::string_view carouselPicture;  ///< the leaderboard carousel's picture of the mode
    std::string_view title;            ///< the mode's name as the player reads it, in English
    LevelRecordList records;           ///< the global list of the mode's local level records
    /// Players taking turns at the board: 1, or 2 for the one mode that keeps nothing.
    int players = 1;

    /// Whether a board of this mode writes records, stars, the tree and the leaderboards.
    constexpr bool keepsRecords() const { return players == 1; }

    /// Calls `visit` with the mode's list of local level records, of its own record type.
    /// Only for a mode that keeps records.
    template <class Visit>
    decltype(auto) visitRecords(Visit&& visit) const {
        assert(keepsRecords() && "a two-player mode has no level records: ask keepsRecords() first");
        return std::visit([&](auto* list) -> decltype(auto) { return visit(*list); }, records);
    }

    static const GameMode NoTimeLimit;    ///< the elapsed clock
    static const GameMode TimeChallenge;  ///< the countdown
    static const GameMode LimitedTries;   ///< the move budget
    static const GameMode TwoPlayers;     ///< two players take turns; a match keeps the turn
};

inline constexpr GameMode GameMode::NoTimeLimit{.name = "NoTimeLimit",
                                                .number = 1,
                                                .treePosition = 1,
                                                .treeNode = "NoTimeLimitMode",
                                                .recordTable = NoLimit::tableName,
                                                .carouselPicture = "NoTimeLimitMode",
                                                .title = engine::english("Relax"),
                                                .records = &Globals::NolimitList};
inline constexpr GameMode GameMode::TimeChallenge{.name = "TimeChallenge",
                                                  .number = 2,
                                                  .treePosition = 2,
                                                  .treeNode = "TimeLimitMode",
                                                  .recordTable = TImeLimit::tableName,
                                                  .carouselPicture = "TimeChallengeMode",
                                                  .title = engine::english("Beat the clock"),
                                                  .records = &Globals::TimeLimitList};
inline constexpr GameMode GameMode::LimitedTries{.name = "LimitedTries",
                                                 .number = 3,
                                                 .treePosition = 0,
                                                 .treeNode = "LimitedMovesMode",
                                                 .recordTable = LimitedMoves::tableName,
                                                 .carouselPicture = "LimitedTriesMode",
                                                 .title = engine::english("Count your moves"),
                                                 .records = &Globals::limitedMoves};

// Never read through: a two-player board keeps no records (keepsRecords() is false).
inline constexpr GameMode GameMode::TwoPlayers{.name = "TwoPlayers",
                                               .number = 4,
                                               .treePosition = 0,
                                               .treeNode = "",
                                               .recordTable = "",
                                               .carouselPicture = "",
                                               .title = engine::english("Two players"),
                                               .records = static_cast<std::vector<std::shared_ptr<NoLimit>>*>(nullptr),
                                               .players = 2};

/// Every mode that keeps records, in the order of their numbers, which is also the order of
/// the record tables in the store and of a win's level writes.
inline constexpr std::array<const GameMode*, 3> kGameModes = {&GameMode::NoTimeLimit, &GameMode::TimeChallenge,
                                                              &GameMode::LimitedTries};
/// Every mode the player can choose: the three above, then two players.
inline constexpr std::array<const GameMode*, 4> kPlayableModes = {&GameMode::NoTimeLimit, &GameMode::TimeChallenge,
                                                                  &GameMode::LimitedTries, &GameMode::TwoPlayers};

/// The mode of that name, compared exactly, letter case included; none for "" or any other text.
const GameMode* gameModeNamed(std::string_view name);
/// The mode of Globals::gameMode; none while no mode is chosen.
const GameMode* currentGameMode();
/// The mode whose carousel picture has that name; none for any other picture.
const GameMode* gameModeOfCarouselPicture(std::string_view pictureName);
