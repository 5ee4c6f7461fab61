#pragma once
// What the leaderboard tests share: a scene holding the real "LeaderBoardHandller" and a
// row container, the real row template, and a real embedded tree to write players into.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "leaderboard/LeaderBoardHandller.h"
#include "leaderboard/LeaderboardDetailBox.h"
#include "platform/ServicesScope.h"
#include "platform/Settings.h"
#include "scenes/LeaderboardContent.h"
#include "state/Globals.h"
#include "support/FrameUntil.h"
#include "support/game/HeadlessWorld.h"

namespace leaderboardtest {

class LeaderboardTest : public ::testing::Test, protected testsupport::HeadlessWorld {
protected:
    LeaderboardTest() : HeadlessWorld("leaderboard") {}

    platform::Settings settings;
    const platform::ServicesScope services{servicesWith({.settings = &settings})};

    void SetUp() override {
        scenes::registerLeaderboardTemplates(engine);
        engine.registerScene("Leaderboard", [](engine::GameObject& root) {
            auto& panel = root.addChild("LeaderBoardPanel");
            auto& rows = panel.addChild("Layout");
            rows.rect = {60, 350, 600, 740};
            auto& handler = scenes::addLeaderboardHandler(root, rows);
            handler.ownRankText = &panel.addChild("OwnRank").addComponent<engine::Text>();
        });
        Globals::reset();
        engine.loadSceneNow("Leaderboard");
        engine.runFrame();
    }

    void TearDown() override { Globals::reset(); }

    LeaderBoardHandller& handler() { return *engine.findComponent<LeaderBoardHandller>(); }
    engine::GameObject& container() { return *engine.find("Layout"); }

    /// A player's entry under LeaderBoard/{mode}/{id}, as sign-in and won levels leave it.
    void put(const std::string& mode, const std::string& id, const std::string& name, int score, int level = 1,
             const std::string& picUrl = "") {
        putJson(mode, id,
                nlohmann::json{{"Name", name}, {"PicUrl", picUrl}, {"Level", level}, {"Rank", 0}, {"Score", score}});
    }
    void putJson(const std::string& mode, const std::string& id, const nlohmann::json& entry) {
        std::string error;
        ASSERT_TRUE(tree.setJsonAt("LeaderBoard/" + mode + "/" + id, entry.dump(), &error)) << error;
    }
    /// Frames, pausing a little between them for the web workers.
    bool frameUntil(const std::function<bool()>& done) {
        return testsupport::frameUntil(done, [&] { engine.runFrame(); },
                                       {.frames = 1000, .pause = std::chrono::milliseconds(5)});
    }

    std::vector<std::string> column(engine::Handle<engine::Text> LeaderboardDetailBox::*field) {
        std::vector<std::string> values;
        for (auto* row : handler().shownRows()) values.push_back((row->*field)->text);
        return values;
    }
    std::vector<std::string> scores() { return column(&LeaderboardDetailBox::Score); }
    std::vector<std::string> names() { return column(&LeaderboardDetailBox::Name); }
    std::vector<std::string> ranks() { return column(&LeaderboardDetailBox::Rank); }
    std::vector<std::string> places() { return column(&LeaderboardDetailBox::Place); }
    /// Every row object under the container, the ones on their way out included.
    std::size_t rowObjects() { return container().childCount(); }
};

}  // namespace leaderboardtest
