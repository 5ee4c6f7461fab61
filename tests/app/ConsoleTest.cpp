// The console drives the real executable: one JSON line per command, errors that say
// what went wrong, exit status 1 after a failed command, and a live conversation.

#include <gtest/gtest.h>

#include "support/GameProcess.h"
#include "support/TempFolder.h"

using testsupport::runScript;

TEST(Console, ScriptAgainstTheDemoSceneAnswersOneLinePerCommand) {
    const testsupport::TempFolder dir("data");
    auto run = runScript(dir,
                         {
                             "# a comment, then a blank line",
                             "",
                             "scene",
                             "object Counter",
                             "press Play",
                             "object Counter",
                             "step 0.5",
                             "frames 2",
                             "press Settings",
                             "object SettingPanel",
                             "press SettingPanel/Home",
                             "object SettingPanel",
                             "pause",
                             "resume",
                             "log",
                             "prefs",
                             "quit",
                             "frames 1",
                         },
                         {"--scene", "EngineDemo"});
    ASSERT_EQ(run.answers.size(), 15u);
    EXPECT_EQ(run.answers[0]["scene"], "EngineDemo");
    EXPECT_EQ(run.answers[1]["text"], "0");
    EXPECT_EQ(run.answers[2]["pressed"], "Play");
    EXPECT_EQ(run.answers[3]["text"], "1");
    // Each press runs the frame that delivers it; step 0.5 is 30 frames.
    EXPECT_EQ(run.answers[4]["frame"], 31);
    EXPECT_EQ(run.answers[5]["frame"], 33);
    EXPECT_EQ(run.answers[7]["activeInScene"], true);
    EXPECT_EQ(run.answers[9]["active"], false);
    EXPECT_EQ(run.answers[10]["paused"], true);
    EXPECT_EQ(run.answers[11]["paused"], false);
    const auto& lines = run.answers[12]["lines"];
    EXPECT_NE(std::find(lines.begin(), lines.end(), "[info] demo: paused"), lines.end());
    EXPECT_TRUE(run.answers[13].is_object());
    EXPECT_EQ(run.answers[14]["quit"], true);
    EXPECT_EQ(run.exitStatus, 0);
}

TEST(Console, FailedCommandsAnswerWithAnErrorAndTheScriptGoesOn) {
    struct Case {
        const char* command;
        const char* errorStart;
    };
    const Case cases[] = {
        {"dance", "unknown command 'dance'"},
        {"frames", "usage: frames N"},
        {"frames ten", "N must be a whole number"},
        {"step -1", "SECONDS must not be negative"},
        {"press Nope", "no pressable button 'Nope'"},
        {"press Home", "no pressable button 'Home'"},  // exists, but its panel is hidden
        {"object Nowhere", "no object 'Nowhere'"},
    };
    const testsupport::TempFolder dir("data");
    std::vector<std::string> lines;
    for (const auto& c : cases) lines.push_back(c.command);
    lines.push_back("scene");
    auto run = runScript(dir, lines, {"--scene", "EngineDemo"});
    ASSERT_EQ(run.answers.size(), std::size(cases) + 1);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].command);
        ASSERT_TRUE(run.answers[i].contains("error"));
        EXPECT_EQ(run.answers[i]["error"].get<std::string>().rfind(cases[i].errorStart, 0), 0u)
            << run.answers[i].dump();
    }
    EXPECT_EQ(run.answers[5]["candidates"][0], "Canvas/SettingPanel/Home (hidden)");
    EXPECT_EQ(run.answers.back()["scene"], "EngineDemo");
    EXPECT_EQ(run.exitStatus, 1);
}

TEST(Console, AnswersEachLineAsItArrives) {
    const testsupport::TempFolder dir("data");
    testsupport::Conversation game(dir, {"--scene", "EngineDemo"});
    EXPECT_EQ(game.ask("scene")["scene"], "EngineDemo");
    // The next command depends on the answer to the previous one.
    const int before = std::stoi(game.ask("object Counter")["text"].get<std::string>());
    game.ask("press Play");
    EXPECT_EQ(game.ask("object Counter")["text"], std::to_string(before + 1));
    EXPECT_EQ(game.ask("quit")["quit"], true);
    EXPECT_EQ(game.finish(), 0);
}
