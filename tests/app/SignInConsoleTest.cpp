// Sign-in through the console on the real menu scene, as a player would: the console's
// "signin" command answers the device sign-in, the buttons are pressed by name.

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "support/GameProcess.h"
#include "support/TempFolder.h"

namespace {

using testsupport::runScript;

// Every token this machine signs starts with the same header ({"alg":"HS256",...}).
constexpr const char* kTokenStart = "eyJ";

// Reads the whole file into one string: the second, default-made iterator marks the end of the
// stream. A file that cannot be opened gives an empty string.
std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Both runs share one folder, so what the first run saved (preferences and the player's tree) is
// what the second starts from. That is how a first sign-in is told apart from a returning one.
TEST(SignInConsole, GoogleFirstRunCreatesThePlayerAndTheNextRunOnlySetsIt) {
    const testsupport::TempFolder dir("data");
    // The account is given before the press here, so the answer is already waiting when the button
    // asks for it. The 700 frames come first because the button can only be pressed once the
    // sign-in panel is up.
    auto first = runScript(dir, {
                                    "frames 700",
                                    "signin google \"Ada Lovelace\" ada@example.org",
                                    "press GoogleSignIn",
                                    "frames 20",
                                    "object MenuPanel",
                                    "prefs",
                                    "globals",
                                });
    // One answer for each command in the script. It is an ASSERT because the lookups below need
    // those answers to be there.
    ASSERT_EQ(first.answers.size(), 7u);
    EXPECT_EQ(first.answerTo("signin google"), (nlohmann::ordered_json{{"signin", "google"}, {"answer", "account"}}));
    EXPECT_EQ(first.answerTo("object MenuPanel")["activeInScene"], true);
    // The id differs from player to player, so it is read from the preferences and then compared
    // with the one the game holds, and used again to address the player's tree in the second run.
    const std::string id = first.answerTo("prefs")["USERID"];
    EXPECT_EQ(id.size(), 21u);
    EXPECT_EQ(first.answerTo("prefs")["GoogleLogin"], "true");
    EXPECT_EQ(first.answerTo("globals")["id"], id);
    EXPECT_EQ(first.answerTo("globals")["logedInUsername"], "Ada Lovelace");
    EXPECT_EQ(first.answerTo("globals")["isLogedIn"], true);
    // Entry 0 takes the Google player by first name only, "Ada" from "Ada Lovelace"; the Facebook
    // test below finds the full name in entry 1.
    ASSERT_EQ(first.answerTo("globals")["UserDataRef"].size(), 3u);
    EXPECT_EQ(first.answerTo("globals")["UserDataRef"][0]["Name"], "Ada");
    EXPECT_EQ(first.exitStatus, 0);

    // The next run: Facebook can no longer be pressed; the same account signs in (answered
    // after the press this time) and its records stay as the game left them.
    auto second = runScript(dir, {
                                     "tree-set Player/" + id + "/NoTimeLimitMode/Level 4",
                                     "frames 700",
                                     "object FacebookSignIn",
                                     "press GoogleSignIn",
                                     "signin google \"Ada Lovelace\" ada@example.org",
                                     "frames 20",
                                     "object MenuPanel",
                                     "globals",
                                     "tree Player/" + id + "/NoTimeLimitMode/Level",
                                     "prefs",
                                 });
    ASSERT_EQ(second.answers.size(), 10u);
    EXPECT_EQ(second.answerTo("object FacebookSignIn")["pressable"], false);
    EXPECT_EQ(second.answerTo("object MenuPanel")["activeInScene"], true);
    EXPECT_EQ(second.answerTo("globals")["id"], id);
    EXPECT_EQ(second.answerTo("globals")["isLogedIn"], true);
    // Level 4 was written before the sign-in, so creating the player anew would have replaced it.
    // The dump is compared as text: a number gives 4, while a string would carry quotes.
    EXPECT_EQ(second.answerTo("tree").dump(), "4");
    EXPECT_EQ(second.answerTo("prefs")["USERID"], id);
    EXPECT_EQ(second.exitStatus, 0);
    EXPECT_EQ(fileText(dir / "lumapip.log").find(kTokenStart), std::string::npos);
}

// Three attempts in one run: a Google cancel answered after the press, then a Google failure and a
// Facebook cancel set before theirs. Each answer serves one press, so the order of the commands
// decides which attempt gets which ending.
TEST(SignInConsole, CancelledAndFailedSignInsLeaveThePanelAndTheStateAlone) {
    const testsupport::TempFolder dir("data");
    auto run = runScript(dir, {
                                  "frames 700",
                                  "press GoogleSignIn",
                                  "signin google cancel",
                                  "frames 5",
                                  "signin google fail",
                                  "press GoogleSignIn",
                                  "frames 5",
                                  "signin facebook cancel",
                                  "press FacebookSignIn",
                                  "frames 5",
                                  "object SignInPanel",
                                  "object MenuPanel",
                                  "globals",
                                  "prefs",
                                  "log",
                              });
    ASSERT_EQ(run.answers.size(), 15u);
    EXPECT_EQ(run.answerTo("object SignInPanel")["activeInScene"], true);
    EXPECT_EQ(run.answerTo("object MenuPanel")["activeInScene"], false);
    EXPECT_EQ(run.answerTo("globals")["isLogedIn"], false);
    EXPECT_EQ(run.answerTo("globals")["id"], "");
    // The keys must be absent altogether; an empty id stored under them would fail here too.
    EXPECT_FALSE(run.answerTo("prefs").contains("USERID"));
    EXPECT_FALSE(run.answerTo("prefs").contains("FbUSERID"));
    // The state checks above would also pass if the presses had done nothing. These three
    // messages, one per attempt, prove that each ending was really reached. The lines are dumped
    // as one text so that their position does not matter.
    const std::string lines = run.answerTo("log")["lines"].dump();
    EXPECT_NE(lines.find("Sign-In Canceled by user!"), std::string::npos);
    EXPECT_NE(lines.find("Got Error: 12500"), std::string::npos);
    EXPECT_NE(lines.find("User cancelled login"), std::string::npos);
}

// The script asks for "globals" twice, after 1 frame and after 20 more, to see the state on both
// sides of the service's answer.
TEST(SignInConsole, FacebookShowsTheMenuAtOnceAndThePlayerWhenTheServiceAnswers) {
    const testsupport::TempFolder dir("data");
    auto run = runScript(dir, {
                                  "frames 700",
                                  "signin facebook \"Grace Hopper\" grace@example.org",
                                  "press FacebookSignIn",
                                  "frames 1",
                                  "object MenuPanel",
                                  "globals",
                                  "frames 20",
                                  "globals",
                                  "prefs",
                              });
    ASSERT_EQ(run.answers.size(), 9u);
    EXPECT_EQ(run.answerTo("object MenuPanel")["activeInScene"], true);
    EXPECT_EQ(run.answerTo("globals")["isLogedIn"], false);  // the exchange is under way
    const std::string id = run.answerTo("prefs")["FbUSERID"];
    EXPECT_EQ(id.size(), 28u);  // the service's id
    // Index 1 picks the second "globals" answer; without it the lookup gives the first, taken
    // before the player was known.
    EXPECT_EQ(run.answerTo("globals", 1)["id"], id);
    EXPECT_EQ(run.answerTo("globals", 1)["logedInUsername"], "Grace Hopper");
    EXPECT_EQ(run.answerTo("globals", 1)["UserDataRef"][1]["Name"], "Grace Hopper");
    EXPECT_EQ(run.answerTo("prefs")["FBLogin"], "true");

    // The next run's panel: Google can no longer be pressed.
    auto next = runScript(dir, {"frames 700", "object GoogleSignIn"});
    // The mirror of the Google test: there a kept Google sign-in closes the Facebook button, here
    // the reverse.
    EXPECT_EQ(next.answerTo("object GoogleSignIn")["pressable"], false);
    EXPECT_EQ(fileText(dir / "lumapip.log").find(kTokenStart), std::string::npos);
}

// No frames are run first: the commands are refused for their wording alone, whatever is on
// screen.
TEST(SignInConsole, BadSigninCommandsSayWhatIsWrong) {
    const testsupport::TempFolder dir("data");
    auto run = runScript(dir, {
                                  "signin",
                                  "signin twitter Ada ada@example.org",
                                  "signin google Ada not-an-address",
                                  "signin google \"Ada ada@example.org",
                                  "signin google maybe",
                              });
    ASSERT_EQ(run.answers.size(), 5u);
    EXPECT_EQ(run.answerTo("signin")["error"], "usage: signin google|facebook NAME EMAIL|cancel|fail");
    EXPECT_EQ(run.answerTo("signin twitter")["error"], "the kind must be google or facebook, not 'twitter'");
    EXPECT_EQ(run.answerTo("signin google Ada not-an-address")["error"],
              "EMAIL must look like name@host, not 'not-an-address'");
    // The lookup text is only the beginning of the command, up to the name. The open quote is
    // reported itself, not as a missing address.
    EXPECT_EQ(run.answerTo("signin google \"Ada")["error"], "a quote is not closed");
    // A single word after the kind must be cancel or fail; anything else lacks an address and gets
    // the same usage line as a bare "signin".
    EXPECT_EQ(run.answerTo("signin google maybe")["error"], "usage: signin google|facebook NAME EMAIL|cancel|fail");
    // Refused commands do not stop the script, as all five are answered, but they turn the exit
    // status to 1.
    EXPECT_EQ(run.exitStatus, 1);
}

}  // namespace
