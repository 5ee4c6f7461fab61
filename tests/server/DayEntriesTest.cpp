// A day's entry through a real server on a real PostgreSQL behind the shipped rules: the
// server plays the entry's presses on that day's deal, stores its own figures for a win, and
// refuses every entry built by hand that its presses do not bear out, saying why in its log.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "ServerTestKit.h"
#include "platform/play/DailyBoard.h"
#include "platform/play/PressLog.h"
#include "support/TempFolder.h"
#include "support/server/PostgresCluster.h"

using namespace servertest;
using nlohmann::json;
using play::TimedPress;

namespace {

const std::string kDate = "2026-12-25";

// The presses of a player who knows the deal: `misses` misses first (two pairs of tiles of
// different pictures in turn, the last miss off the first pair's tiles), then every pair,
// `gap` seconds apart.
std::vector<TimedPress> playOf(const std::string& mode, int misses = 0, double gap = 0.4) {
    const std::vector<int> deal = play::DailyBoard(kDate, mode).levelDeal();
    std::map<int, std::vector<int>> tilesOf;
    for (std::size_t t = 0; t < deal.size(); ++t) tilesOf[deal[t]].push_back(static_cast<int>(t));
    std::vector<int> first;
    for (auto picture = tilesOf.begin(); first.size() < 4; ++picture) first.push_back(picture->second[0]);
    std::vector<int> order;
    for (int m = misses; m > 0; --m) {
        if (m % 2 == 1)
            order.insert(order.end(), {first[2], first[3]});
        else
            order.insert(order.end(), {first[0], first[1]});
    }
    for (const auto& [picture, tiles] : tilesOf) order.insert(order.end(), tiles.begin(), tiles.end());
    std::vector<TimedPress> presses;
    for (int tile : order) presses.push_back({tile, 2.0 + gap * static_cast<double>(presses.size())});
    return presses;
}

// The entry a game writes for those presses: its figures are the presses' own.
json entryOf(const std::string& mode, const std::vector<TimedPress>& presses) {
    json entry = {{"presses", play::pressesText(presses)}, {"name", "Ann"}, {"picture", ""}};
    const auto won = play::judgeWin(play::DailyBoard(kDate, mode).levelDeal(), presses, {});
    if (const auto* figures = std::get_if<play::WonBoard>(&won)) {
        entry["score"] = figures->score;
        entry["moves"] = figures->moves;
        entry["seconds"] = figures->seconds;
    } else {
        entry.update({{"score", 8}, {"moves", 6}, {"seconds", 2}});
    }
    return entry;
}

json with(json entry, const std::string& field, const json& value) {
    entry[field] = value;
    return entry;
}

json without(json entry, const std::string& field) {
    entry.erase(field);
    return entry;
}

class DayEntries : public ::testing::Test {
protected:
    DayEntries() {
        settings_.rules = LUMAPIP_SOURCE_DIR "/server/rules.json";
        settings_.keys = keys_.path();
        server_ = std::make_unique<TestServer>(testsupport::PostgresCluster::shared().freshDatabase(), settings_);
    }

    std::vector<std::string> as(const std::string& uid) {
        return {"Authorization: Bearer " + server_->services().auth->idTokens().issue(
                                               {uid, uid, uid + "@example.com"}, std::chrono::system_clock::now())};
    }

    testsupport::TempFolder keys_{"keys"};
    server::app::ServerSettings settings_;
    std::unique_ptr<TestServer> server_;
};

TEST_F(DayEntries, AWinIsStoredWithTheServersFiguresAndNoForgedEntryIsAccepted) {
    const std::string place = "/Daily/" + kDate + "/NoTimeLimit/ann.json";
    const std::vector<TimedPress> best = playOf("NoTimeLimit");
    const json win = entryOf("NoTimeLimit", best);
    std::vector<TimedPress> shortOfTheWin(best.begin(), best.end() - 2);
    std::vector<TimedPress> outOfOrder = best;
    outOfOrder[3].seconds = outOfOrder[1].seconds;
    std::vector<TimedPress> atOnce = best;
    for (TimedPress& press : atOnce) press.seconds = 2;
    std::vector<TimedPress> matchedAgain = best;
    matchedAgain[2].tile = matchedAgain[0].tile;
    const std::vector<TimedPress> slow = playOf("TimeChallenge", 0, 10);
    const std::vector<TimedPress> missing = playOf("LimitedTries", 200);
    const auto player = playerBeside(*server_, "pat");

    struct Forged {
        const char* what;
        std::string method;
        std::string target;
        json body;
        const char* reason;  // a part of the answer's error and the log line
    };
    const std::vector<Forged> forged = {
        {"a score above what its presses reach", "PUT", place, with(win, "score", 1 << 20), "its presses come to"},
        {"a score no board gives", "PUT", place, with(win, "score", 1e308), "its presses come to"},
        {"fewer moves than its presses", "PUT", place, with(win, "moves", 2), "its presses come to"},
        {"fewer seconds than its presses", "PUT", place, with(win, "seconds", 0.5), "its presses come to"},
        {"no presses, as an older game writes it", "PUT", place, without(win, "presses"), "carries no presses"},
        {"presses that are no list of presses", "PUT", place, with(win, "presses", "0@0,1@5"), "cannot be read"},
        {"presses short of the win", "PUT", place, entryOf("NoTimeLimit", shortOfTheWin), "do not win it"},
        {"presses out of order", "PUT", place, entryOf("NoTimeLimit", outOfOrder), "before the press before it"},
        {"every press at once", "PUT", place, entryOf("NoTimeLimit", atOnce), "no finger presses that fast"},
        {"a matched tile pressed again", "PUT", place, entryOf("NoTimeLimit", matchedAgain), "cannot take a press"},
        {"a win past the day's countdown", "PUT", "/Daily/" + kDate + "/TimeChallenge/ann.json",
         entryOf("TimeChallenge", slow), "past its countdown"},
        {"a win past the day's presses", "PUT", "/Daily/" + kDate + "/LimitedTries/ann.json",
         entryOf("LimitedTries", missing), "past the board's"},
        {"another day's win", "PUT", "/Daily/2026-12-26/NoTimeLimit/ann.json", win, "no win of that day's board"},
        {"the score alone", "PATCH", "/Daily/" + kDate + "/NoTimeLimit/ann.json", json{{"score", 1 << 20}},
         "written whole"},
        {"an entry copied from another node", "PATCH", "/.json",
         json{{"Player/ann/NoTimeLimitMode", with(win, "score", 4096)},
              {"Daily/" + kDate + "/NoTimeLimit/ann", {{".merge", "sameAs"}, {".from", "Player/ann/NoTimeLimitMode"}}}},
         "never merged"},
        {"a forged entry among other writes at the root", "PATCH", "/.json",
         json{{"Player/ann/HintInAppStatus", 1}, {"Daily/" + kDate + "/NoTimeLimit/ann", with(win, "score", 4096)}},
         "its presses come to"},
    };
    for (const Forged& f : forged) {
        SCOPED_TRACE(f.what);
        const Answer answer = request(f.method, server_->url(f.target), f.body.dump(), as("ann"));
        EXPECT_EQ(answer.status, 400) << answer.body;
        EXPECT_NE(answer.json().value("error", "").find(f.reason), std::string::npos) << answer.body;
        EXPECT_TRUE(server_->log().contains(f.reason));
    }
    EXPECT_TRUE(request("GET", server_->url("/Daily.json"), "", as("ann")).json().is_null()) << "nothing was stored";
    EXPECT_TRUE(request("GET", server_->url("/Player/ann.json"), "", as("ann")).json().is_null());
    const PlayerFigures pat = player->finish("forged day entries");
    EXPECT_EQ(pat.failed, 0) << pat.firstFailure;

    // A real win, written as the game writes it (by the better of two), is stored as the
    // server found it; another player cannot write it in ann's place.
    const json merge = {{"ann", {{".merge", "better"}, {".value", win}, {".by", {"score", "-moves", "-seconds"}}}}};
    const std::string day = "/Daily/" + kDate + "/NoTimeLimit.json";
    EXPECT_EQ(request("PATCH", server_->url(day), merge.dump(), as("bob")).status, 403);
    const Answer stored = request("PATCH", server_->url(day), merge.dump(), as("ann"));
    ASSERT_EQ(stored.status, 200) << stored.body;
    const json held = request("GET", server_->url(place), "", as("bob")).json();
    EXPECT_EQ(held, win);
    EXPECT_EQ(held["score"], play::highestScore(static_cast<int>(best.size() / 2)));
    EXPECT_EQ(held["moves"], best.size());
    // A win after misses in the day's presses budget is a win too.
    const std::vector<TimedPress> twoMisses = playOf("LimitedTries", 2);
    EXPECT_EQ(request("PUT", server_->url("/Daily/" + kDate + "/LimitedTries/ann.json"),
                      entryOf("LimitedTries", twoMisses).dump(), as("ann"))
                  .status,
              200);
}

}  // namespace
