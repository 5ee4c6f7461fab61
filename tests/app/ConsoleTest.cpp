// The console drives the real executable: one JSON line per command, errors that say
// what went wrong, exit status 1 after a failed command, a live conversation, and a
// `help` that the console page's command table (docs/console.md) agrees with.

#include <fstream>
#include <map>
#include <sstream>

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
    // The script has 18 lines. The comment and the blank line get no answer, and neither does the
    // command after quit, which leaves 15.
    ASSERT_EQ(run.answers.size(), 15u);
    EXPECT_EQ(run.answerTo("scene")["scene"], "EngineDemo");
    EXPECT_EQ(run.answerTo("object Counter")["text"], "0");
    EXPECT_EQ(run.answerTo("press Play")["pressed"], "Play");
    // The second argument of answerTo picks among the answers to a repeated command, counting from
    // 0, so 1 is the reading after the press.
    EXPECT_EQ(run.answerTo("object Counter", 1)["text"], "1");
    // Each press runs the frame that delivers it; step 0.5 is 30 frames.
    EXPECT_EQ(run.answerTo("step 0.5")["frame"], 31);
    // The total is one frame for the press on Play, 30 for the step and these 2, which makes 33.
    EXPECT_EQ(run.answerTo("frames 2")["frame"], 33);
    // The panel is asked about twice: once after Settings opened it, and once after its own Home
    // button closed it.
    EXPECT_EQ(run.answerTo("object SettingPanel")["activeInScene"], true);
    EXPECT_EQ(run.answerTo("object SettingPanel", 1)["active"], false);
    EXPECT_EQ(run.answerTo("pause")["paused"], true);
    EXPECT_EQ(run.answerTo("resume")["paused"], false);
    const auto& lines = run.answerTo("log")["lines"];
    // The log is asked for after the pause, and the whole line has to match, level tag included.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "[info] demo: paused"), lines.end());
    EXPECT_TRUE(run.answerTo("prefs").is_object());
    EXPECT_EQ(run.answerTo("quit")["quit"], true);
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
        {"frames 2 later", "usage: frames N [drawn]"},
        {"step -1", "SECONDS must not be negative"},
        {"press Nope", "no pressable button 'Nope'"},
        {"press Home", "no pressable button 'Home'"},  // exists, but its panel is hidden
        {"object Nowhere", "no object 'Nowhere'"},
        // Words that do not fit a command answer with its own usage line.
        {"scene now", "usage: scene"},
        {"tree a b", "usage: tree [PATH]"},
        {"signin google", "usage: signin google|facebook NAME EMAIL|cancel|fail"},
        {"help a b", "usage: help [NAME]"},
        {"help dance", "unknown command 'dance'"},
    };
    const testsupport::TempFolder dir("data");
    std::vector<std::string> lines;
    // The order of the table matters: answerTo also matches a command by its opening words, so the
    // bare "frames" has to come before the longer "frames" lines to be the first answer found.
    for (const auto& c : cases) lines.push_back(c.command);
    // A valid command after all the failures shows that none of them ended the script.
    lines.push_back("scene");
    auto run = runScript(dir, lines, {"--scene", "EngineDemo"});
    ASSERT_EQ(run.answers.size(), std::size(cases) + 1);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].command);
        const auto& answer = run.answerTo(cases[i].command);
        ASSERT_TRUE(answer.contains("error"));
        // Searching backwards from position 0 can only match at the very start, so this tests a
        // prefix. Whatever the message says after it is left open.
        EXPECT_EQ(answer["error"].get<std::string>().rfind(cases[i].errorStart, 0), 0u) << answer.dump();
    }
    // The refusal names the hidden button by its full path, which tells a hidden button from one
    // that does not exist.
    EXPECT_EQ(run.answerTo("press Home")["candidates"][0], "Canvas/SettingPanel/Home (hidden)");
    // "scene now" also begins with "scene" and is answer 0, so the plain command is answer 1.
    EXPECT_EQ(run.answerTo("scene", 1)["scene"], "EngineDemo") << "after \"scene now\"";
    // One failed command is enough for status 1, even though the last command succeeded.
    EXPECT_EQ(run.exitStatus, 1);
}

TEST(Console, AnswersEachLineAsItArrives) {
    const testsupport::TempFolder dir("data");
    testsupport::Conversation game(dir, {"--scene", "EngineDemo"});
    EXPECT_EQ(game.ask("scene")["scene"], "EngineDemo");
    // The next command depends on the answer to the previous one.
    const int before = std::stoi(game.ask("object Counter")["text"].get<std::string>());
    // The press runs the frame that delivers it, so the counter can be read straight afterwards
    // with no extra step.
    game.ask("press Play");
    // The console gives the counter as text, so the expected number is turned into text too: "0"
    // has to become "1".
    EXPECT_EQ(game.ask("object Counter")["text"], std::to_string(before + 1));
    EXPECT_EQ(game.ask("quit")["quit"], true);
    EXPECT_EQ(game.finish(), 0);
}

TEST(Console, HelpListsEveryCommandWithItsUsageAndDescription) {
    const testsupport::TempFolder dir("data");
    // The list is asked for twice with a single lookup between, so that the two lists can be
    // compared.
    auto run = runScript(dir, {"help", "help play", "help"}, {"--scene", "EngineDemo"});
    ASSERT_EQ(run.answers.size(), 3u);
    const auto& commands = run.answerTo("help")["commands"];
    ASSERT_TRUE(commands.is_array()) << run.answerTo("help").dump();
    std::map<std::string, nlohmann::ordered_json> byName;
    for (const auto& command : commands) {
        const std::string name = command["name"];
        SCOPED_TRACE(name);
        // emplace leaves an existing entry alone and reports false, which is how a name listed
        // twice shows up.
        EXPECT_TRUE(byName.emplace(name, command).second) << "listed twice";
        const std::string usage = command["usage"];
        // The space after the name matters: without it, a usage starting with "player" would pass
        // for the command "play".
        EXPECT_TRUE(usage == name || usage.rfind(name + " ", 0) == 0) << usage;
        EXPECT_FALSE(command["description"].get<std::string>().empty());
    }
    // One command of each group that registers some.
    for (const char* name : {"help", "frames", "object", "play", "globals", "panels", "tree-set", "leaderboard",
                             "signin", "screenshot", "quit"}) {
        EXPECT_TRUE(byName.count(name)) << name << " is missing from help";
    }
    EXPECT_EQ(byName["play"]["usage"], "play MODE LEVEL");
    EXPECT_EQ(run.answerTo("help play"), byName["play"]) << "help NAME answers that one command as the list shows it";
    // "help play" starts with "help" as well and is answer 1, which makes the second full list
    // answer 2.
    EXPECT_EQ(run.answerTo("help", 2), run.answerTo("help")) << "help reads the registry, it does not consume it";
    EXPECT_EQ(run.exitStatus, 0);
}

namespace {

// The first cell of each row of docs/console.md's command table, as the usage it shows:
// "`press NAME\|PATH`" is "press NAME|PATH".
std::vector<std::string> documentedUsages() {
    // The path is built from the source folder, so the working directory does not matter. If the
    // page cannot be opened, the text is empty and no usages come back, which the caller checks
    // for.
    std::ifstream in(std::string(LUMAPIP_SOURCE_DIR) + "/docs/console.md");
    std::stringstream whole;
    whole << in.rdbuf();
    const std::string text = whole.str();
    std::istringstream section(text);
    std::vector<std::string> usages;
    for (std::string line; std::getline(section, line);) {
        // Only rows whose first cell opens with a backtick are commands; the heading, the ruler
        // line and ordinary prose are passed over.
        if (line.rfind("| `", 0) != 0) continue;
        std::string cell;
        // Index 2 is the opening backtick, just past the bar and the space. The cell ends at the
        // next bar that has no backslash before it.
        for (std::size_t i = 2; i < line.size() && line[i] != '|'; ++i) {
            // Stepping over the backslash here puts the bar itself into the cell, and the loop's
            // end test never sees it. A backslash before any other character is kept.
            if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '|') ++i;
            cell += line[i];
        }
        while (!cell.empty() && cell.back() == ' ') cell.pop_back();
        // The first backtick found after the opening one has to be the last character, so a cell
        // holding two usages fails. The size check rules out an empty pair of backticks.
        EXPECT_TRUE(cell.size() > 2 && cell.front() == '`' && cell.back() == '`' &&
                    cell.find('`', 1) == cell.size() - 1)
            << "a row's first cell is one command's usage in backticks: " << line;
        usages.push_back(cell.substr(1, cell.size() - 2));
    }
    return usages;
}

// A usage without arguments has no space; find then gives npos and substr returns the whole text.
// "play MODE LEVEL" gives "play" and "quit" gives "quit".
std::string commandWord(const std::string& usage) { return usage.substr(0, usage.find(' ')); }

}  // namespace

TEST(Console, TheDocumentedTableShowsEveryCommandWithTheUsageHelpGives) {
    std::map<std::string, std::string> documented;
    for (const auto& usage : documentedUsages()) {
        EXPECT_TRUE(documented.emplace(commandWord(usage), usage).second) << usage << ": a command has one row";
    }
    // With an empty table the last loop would have nothing to check, so the test stops here with a
    // clear reason.
    ASSERT_FALSE(documented.empty()) << "no command table in docs/console.md";

    const testsupport::TempFolder dir("data");
    auto run = runScript(dir, {"help"}, {"--scene", "EngineDemo"});
    ASSERT_EQ(run.answers.size(), 1u);
    std::map<std::string, std::string> help;
    for (const auto& command : run.answerTo("help")["commands"]) help[command["name"]] = command["usage"];

    // Two passes are needed: this one finds commands with no row or with a different usage, and
    // the next finds rows for commands that help does not list.
    for (const auto& [name, usage] : help) {
        // The count is tested first because subscripting the map with an absent name would add an
        // empty row to it.
        EXPECT_EQ(documented.count(name) ? documented[name] : "(no row)", usage)
            << "docs/console.md's row for " << name;
    }
    for (const auto& [name, usage] : documented) {
        EXPECT_TRUE(help.count(name)) << "docs/console.md shows `" << usage << "`, which help does not know";
    }
}
