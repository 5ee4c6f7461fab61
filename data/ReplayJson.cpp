/*
 * Writes presses as pairs and reads deals and presses back. Both readers fill a local list and
 * move it to the caller after the last entry passes, so a refusal leaves the caller's list as it
 * was.
 */
#include "data/ReplayJson.h"

#include <cmath>

namespace replayjson {

namespace {

bool isIndex(const nlohmann::json& value) {
    // The kind is tested first because get throws on a text or a list.
    return value.is_number_integer() && value.get<long long>() >= 0 && value.get<long long>() < kMaxIndex;
}

}  // namespace

nlohmann::json presses(const std::vector<BoardPress>& presses) {
    nlohmann::json list = nlohmann::json::array();
    for (const BoardPress& press : presses) list.push_back({press.tile, press.seconds});
    return list;
}

bool readDeal(const nlohmann::json& json, std::vector<int>& deal) {
    if (!json.is_array()) return false;
    std::vector<int> read;
    for (const auto& tile : json) {
        if (!isIndex(tile)) return false;
        read.push_back(tile.get<int>());
    }
    deal = std::move(read);
    return true;
}

bool readPresses(const nlohmann::json& json, std::vector<BoardPress>& presses) {
    if (!json.is_array()) return false;
    std::vector<BoardPress> read;
    double last = 0;
    for (const auto& press : json) {
        if (!press.is_array() || press.size() != 2 || !isIndex(press[0]) || !press[1].is_number()) return false;
        const double seconds = press[1].get<double>();
        // Equal times pass: 1.5, 1.5, 2 reads, while 1.5, 1.4 is refused. Starting from 0 also
        // refuses a negative first time.
        if (!std::isfinite(seconds) || seconds < last) return false;
        last = seconds;
        read.push_back({press[0].get<int>(), seconds});
    }
    presses = std::move(read);
    return true;
}

}  // namespace replayjson
