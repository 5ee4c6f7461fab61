/*
 * Writes a finished board as one line of JSON and rebuilds it from such text, with small typed
 * readers that copy a field out once its kind and range are right. Reading goes from cheap checks
 * to dependent ones: byte size, JSON syntax, format and version, then the fields, then how they
 * fit together. The order matters, since the stars are judged by the result, the deal by the level
 * and the presses by the deal. The replay is filled in as the checks pass and handed back after
 * the last one, so a refusal yields no partial board.
 */
#include "data/ReplayFile.h"

#include <cmath>
#include <cstdint>
#include <map>

#include <nlohmann/json.hpp>

#include "data/ReplayJson.h"
#include "state/DailyDate.h"
#include "state/GameMode.h"
#include "state/LevelTable.h"

namespace {

using Json = nlohmann::json;

// Each reader answers false when the field is missing or of the wrong kind or range.
bool readInt(const Json& file, const char* key, long long low, long long high, int& out) {
    // Integers are compared as long long before narrowing: a level of 4294967297 is refused here,
    // where a cast to int first could turn it into 1. A number written 5.0 is a float to the JSON
    // library and is refused too.
    const auto at = file.find(key);
    if (at == file.end() || !at->is_number_integer()) return false;
    const long long value = at->get<long long>();
    if (value < low || value > high) return false;
    out = static_cast<int>(value);
    return true;
}

// Accepts whole numbers as well as fractions, since the writer's doubles and a hand-written 12 are
// both numbers. The finite check is needed because NaN would pass both comparisons.
bool readNumber(const Json& file, const char* key, double high, double& out) {
    const auto at = file.find(key);
    if (at == file.end() || !at->is_number()) return false;
    const double value = at->get<double>();
    if (!std::isfinite(value) || value < 0 || value > high) return false;
    out = value;
    return true;
}

bool readText(const Json& file, const char* key, std::size_t maxBytes, std::string& out) {
    const auto at = file.find(key);
    if (at == file.end() || !at->is_string()) return false;
    // Taken by reference so that an overlong text is measured before it is copied; the limit
    // counts UTF-8 bytes, not characters.
    const auto& text = at->get_ref<const std::string&>();
    if (text.size() > maxBytes) return false;
    out = text;
    return true;
}

}  // namespace

// The keys must stay the same as those read() looks up, and the values within its limits, or a
// shared file would be refused by the game that wrote it.
std::string ReplayFile::text() const {
    const Json file = {{"format", kFormat},
                       {"version", kVersion},
                       {"player", player},
                       {"mode", board.mode},
                       {"level", board.level},
                       {"dailyDate", board.dailyDate},
                       {"won", board.won},
                       {"score", board.score},
                       {"stars", board.stars},
                       {"seconds", board.seconds},
                       {"timerValue", board.timerValue},
                       {"noOfMoves", board.noOfMoves},
                       {"finishedAt", board.finishedAt},
                       {"deal", board.deal},
                       {"presses", replayjson::presses(board.presses)}};
    // Invalid UTF-8 in a name is replaced rather than refused: the share must still go.
    return file.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::optional<ReplayFile> ReplayFile::read(std::string_view bytes, std::string* error) {
    // Refusals go through here, so a reason accompanies each empty result. It writes through
    // `error` without testing it: callers must pass a valid pointer.
    auto refuse = [error](std::string why) -> std::optional<ReplayFile> {
        *error = std::move(why);
        return std::nullopt;
    };
    // Checked before parsing, which bounds the memory and time the parser and the list readers
    // below can take.
    if (bytes.size() > kMaxBytes) {
        return refuse("it is " + std::to_string(bytes.size()) + " bytes, over the " + std::to_string(kMaxBytes) +
                      " a replay can be");
    }
    // The last argument turns exceptions off: malformed text comes back as a discarded value,
    // tested on the next line.
    const Json file = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (file.is_discarded()) return refuse("it is not JSON");
    if (!file.is_object()) return refuse("it is not a JSON object");
    const auto format = file.find("format");
    if (format == file.end() || *format != kFormat) return refuse("it is not a replay of this game");
    int version = 0;
    // The upper limit is far above kVersion so that a later version still reads as a number: 2
    // gets the newer-game message below, while 0 is refused here.
    if (!readInt(file, "version", 1, 1'000'000, version)) return refuse("its version is missing or not a number");
    if (version > kVersion) {
        return refuse("it was made by a newer game (version " + std::to_string(version) + "; this game reads " +
                      std::to_string(kVersion) + ")");
    }

    ReplayFile replay;
    FinishedBoard& board = replay.board;
    // The one optional field: without it the name stays empty, but a name that is present must be
    // a text within the limit.
    if (file.contains("player") && !readText(file, "player", kMaxNameBytes, replay.player)) {
        return refuse("its player's name is not a text of at most " + std::to_string(kMaxNameBytes) + " bytes");
    }
    if (!readText(file, "mode", 40, board.mode)) return refuse("its mode is missing");
    const GameMode* mode = gameModeNamed(board.mode);
    // Two players' boards keep no replays.
    if (!mode || !mode->keepsRecords()) return refuse("its mode \"" + board.mode + "\" is not one this game records");
    if (!readInt(file, "level", 1, 10, board.level)) return refuse("its level is not one from 1 to 10");
    // The key must be present even for a level's board, where its text is empty; ten bytes is the
    // length of YYYY-MM-DD.
    if (!readText(file, "dailyDate", 10, board.dailyDate) ||
        (!board.dailyDate.empty() && !DailyDate::isDate(board.dailyDate))) {
        return refuse("its daily date is not a date written YYYY-MM-DD");
    }
    const auto won = file.find("won");
    if (won == file.end() || !won->is_boolean()) return refuse("it does not say whether the board was won");
    board.won = won->get<bool>();
    if (!readInt(file, "score", 0, INT32_MAX, board.score))
        return refuse("its score is not a whole number of 0 or more");
    // The result narrows the range: a won board takes 1 to 3 stars, a lost one 0 to 0, so a lost
    // board with 2 stars is refused. This needs board.won to be set already.
    if (!readInt(file, "stars", board.won ? 1 : 0, board.won ? 3 : 0, board.stars)) {
        return refuse(board.won ? "its stars are not 1 to 3" : "a lost board has no stars");
    }
    // Read as a double because readNumber yields one, then narrowed to the board's float; the
    // limit of 3600 keeps it well within a float's range.
    double timerValue = 0;
    if (!readNumber(file, "seconds", 1e7, board.seconds) || !readNumber(file, "timerValue", 3600, timerValue)) {
        return refuse("its seconds or its countdown are not a time of 0 or more");
    }
    board.timerValue = static_cast<float>(timerValue);
    if (!readInt(file, "noOfMoves", 0, 100'000, board.noOfMoves)) return refuse("its move budget is not a number");
    // Checked for length alone; the text is not parsed as a time.
    if (!readText(file, "finishedAt", 40, board.finishedAt)) return refuse("it does not say when it was played");
    const auto deal = file.find("deal");
    if (deal == file.end() || !replayjson::readDeal(*deal, board.deal) || board.deal.empty() ||
        board.deal.size() > kMaxTiles) {
        return refuse("its deal is not a list of at most " + std::to_string(kMaxTiles) + " picture numbers");
    }
    // The count is tested before readPresses converts the entries, so an overlong list costs no
    // conversion.
    const auto presses = file.find("presses");
    if (presses == file.end() || !presses->is_array() || presses->size() > kMaxPresses ||
        !replayjson::readPresses(*presses, board.presses)) {
        return refuse("its presses are not a list of [tile, seconds] in time order");
    }
    // Depends on the level having passed its range check above, as the expected tile count is
    // looked up from it.
    if (const int tiles = tilesOfLevel(board.level); static_cast<int>(board.deal.size()) != tiles) {
        return refuse("its deal has " + std::to_string(board.deal.size()) + " tiles where the board of level " +
                      std::to_string(board.level) + " has " + std::to_string(tiles));
    }
    // A board deals each picture to two tiles (or four): a deal with a picture left without
    // its match is no board of this game.
    std::map<int, int> tilesOf;
    // A deal of 3, 3, 5, 5, 5 counts picture 3 twice and picture 5 three times, so picture 5 is
    // refused below. The map is ordered, so the lowest unmatched picture is the one named.
    for (const int picture : board.deal) ++tilesOf[picture];
    for (const auto& [picture, tiles] : tilesOf) {
        if (tiles % 2 != 0) {
            return refuse("its deal gives picture " + std::to_string(picture) + " to " + std::to_string(tiles) +
                          " tiles, which leaves one without its match");
        }
    }
    for (const BoardPress& press : board.presses) {
        // Tiles count from 0, so on a board of 16 tiles the last valid press is on 15. readPresses
        // has already refused negative tiles, so the cast keeps the value.
        if (static_cast<std::size_t>(press.tile) >= board.deal.size()) {
            return refuse("a press is on tile " + std::to_string(press.tile) + ", past the board's " +
                          std::to_string(board.deal.size()) + " tiles");
        }
    }
    return replay;
}

// A date takes precedence over the level: a daily board's name leaves its level out.
std::string ReplayFile::fileName(const FinishedBoard& board) {
    if (!board.dailyDate.empty()) return "lumapip-replay-" + board.dailyDate + "-" + board.mode + ".json";
    return "lumapip-replay-" + board.mode + "-level-" + std::to_string(board.level) + ".json";
}
