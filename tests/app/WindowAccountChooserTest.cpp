// The account card of the window, on a headless engine: the sign-in hears exactly one
// answer, whether it comes from the card (pick, create, cancel), the console, or the
// scene going away under it.

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/WindowAccountChooser.h"
#include "app/console/Console.h"
#include "engine/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"
#include "support/GameProcess.h"
#include "support/TempFolder.h"
#include "support/game/HeadlessWorld.h"

namespace {

using platform::AccountChoice;
using platform::AuthProvider;
using Outcome = AccountChoice::Outcome;

// Drives the account card frame by frame and checks what the sign-in callback receives. ask()
// starts a sign-in whose callback appends to answers, press() and type() work the card's widgets
// by path, and expectOneAnswer() lets frames pass before checking the result. Presses are queued
// and take effect when a frame runs, so a check made without a frame in between sees the old
// state. The last test leaves the fixture aside and runs a console script against the whole game,
// with the card switched on by a command-line option.
class WindowAccountChooserTest : public testing::Test, protected testsupport::HeadlessWorld {
protected:
    // The base class is built before the members, so engine and backend are ready when chooser and
    // console take them, and console exists by the time this body uses it.
    WindowAccountChooserTest() : HeadlessWorld("chooser", {.seed = 1}) {
        engine.registerScene("Plain", [](engine::GameObject& root) {
            root.addChild("Canvas").rect = {0, 0, engine::kScreenWidth, engine::kScreenHeight};
        });
        // A second scene to move to, so that a test can take the card's own scene away while a
        // sign-in is open.
        engine.registerScene("Other", [](engine::GameObject& root) { root.addChild("Canvas"); });
        engine.loadSceneNow("Plain");
        engine.runFrame();
        app::addScreenCommands(console);
    }

    void ask(AuthProvider kind = AuthProvider::Google) {
        chooser.choose(kind, known, [this](AccountChoice choice) { answers.push_back(std::move(choice)); });
        engine.runFrame();
    }

    engine::GameObject* card() { return engine.find("AccountChooser"); }

    // The path is relative to the card. A count other than one fails the test but does not stop
    // it: with two matches the first is used, and with none the throw ends the test, since there
    // is nothing to refer to.
    engine::GameObject& object(const std::string& path) {
        auto found = engine.findAllByPath("AccountChooser/Card/" + path, true);
        EXPECT_EQ(found.size(), 1u) << path;
        if (found.empty()) throw std::runtime_error("no " + path);
        return *found.front();
    }

    // The button is looked up now but pressed in the next frame. Calling this twice before a frame
    // puts both presses into the same frame, which press() cannot do.
    void queuePress(const std::string& path) { engine.queuePress(*object(path).getComponent<engine::Button>()); }

    void press(const std::string& path) {
        queuePress(path);
        engine.runFrame();
    }

    // Pressing the field first gives it the typing focus, which decides where the console's text
    // goes. The ASSERTs leave only this helper; the calling test goes on after a failure.
    void type(const std::string& field, const std::string& text) {
        press(field);
        auto answer = console.execute("type " + text);
        ASSERT_TRUE(answer);
        ASSERT_FALSE(answer->contains("error")) << answer->dump();
    }

    std::string message() { return object("Message").getComponent<engine::Text>()->text; }

    // Counts everything in answers, so a test that signs in twice must clear the list before using
    // this again.
    void expectOneAnswer(Outcome outcome, const std::string& name = "", const std::string& email = "") {
        // Frames pass before counting, so that a late second answer would be caught too.
        engine.runFrames(2);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].outcome, outcome);
        EXPECT_EQ(answers[0].name, name);
        EXPECT_EQ(answers[0].email, email);
        EXPECT_EQ(card(), nullptr) << "the card stays up after the answer";
        EXPECT_EQ(chooser.waiting(AuthProvider::Google), 0u);
    }

    app::WindowAccountChooser chooser{engine};
    app::Console console{app::ConsoleContext{engine, &backend}};
    std::vector<platform::LocalAccount> known = {
        {AuthProvider::Google, "1", "Ada Lovelace", "ada@example.org", ""},
        {AuthProvider::Google, "2", "Alan Turing", "alan@example.org", ""},
    };
    // Answers in the order the callback delivered them, across all sign-ins of a test unless it
    // clears them.
    std::vector<AccountChoice> answers;
};

TEST_F(WindowAccountChooserTest, ShowsTheKnownAccountsUnderTheCanvasAndPicksOne) {
    ask();
    ASSERT_NE(card(), nullptr);
    EXPECT_EQ(card()->parent()->name(), "Canvas");
    EXPECT_EQ(object("Title").getComponent<engine::Text>()->text, "Sign in with Google");
    EXPECT_EQ(object("Account1/Label").getComponent<engine::Text>()->text, "Ada Lovelace \u2014 ada@example.org");
    EXPECT_TRUE(answers.empty());

    // The card numbers accounts from 1, so Account2 is known[1], Alan Turing.
    press("Account2");
    expectOneAnswer(Outcome::Account, "Alan Turing", "alan@example.org");
}

TEST_F(WindowAccountChooserTest, CreatesAnAccountFromWhatWasTyped) {
    ask();
    type("Name", "Grace Hopper");
    type("Email", "grace@example.org");
    EXPECT_EQ(object("Name").getComponent<engine::TextField>()->text, "Grace Hopper");
    EXPECT_FALSE(object("Name").getComponent<engine::TextField>()->focused) << "two fields had the typing focus";
    press("Create");
    expectOneAnswer(Outcome::Account, "Grace Hopper", "grace@example.org");
}

// The refusals share one open sign-in: a refused Create must leave the card up and the callback
// uncalled, so the next attempt can follow directly.
TEST_F(WindowAccountChooserTest, RefusesAMissingNameOrAMalformedEmailWithAMessage) {
    ask();
    press("Create");
    EXPECT_NE(message(), "");
    // The email is well formed here, which leaves the blank name as the only reason to refuse.
    object("Email").getComponent<engine::TextField>()->text = "grace@example.org";
    object("Name").getComponent<engine::TextField>()->text = "   ";
    // Emptied before the next press; otherwise the text of the previous refusal would satisfy the
    // check.
    object("Message").getComponent<engine::Text>()->text.clear();
    press("Create");
    EXPECT_NE(message(), "") << "a name of spaces only";
    object("Name").getComponent<engine::TextField>()->text.clear();
    // From here the name is good, so each refusal in the loop is down to the email: empty, no @,
    // nothing before it, nothing after it, two together, two apart, and a space inside.
    type("Name", "Grace");
    for (const char* email :
         {"", "grace", "@example.org", "grace@", "grace@@example.org", "a@b@c", "gr ace@example.org"}) {
        object("Email").getComponent<engine::TextField>()->text = email;
        object("Message").getComponent<engine::Text>()->text.clear();
        press("Create");
        EXPECT_NE(message(), "") << email;
        EXPECT_TRUE(answers.empty()) << email;
        EXPECT_NE(card(), nullptr) << email;
    }
}

TEST_F(WindowAccountChooserTest, CancelAndEscapeBothCancel) {
    ask();
    press("Back");
    expectOneAnswer(Outcome::Cancelled);

    // Drops the first cancel so that exactly one answer is expected again; the same chooser serves
    // the second sign-in.
    answers.clear();
    ask();
    // The keyboard: the first arrow only shows the focus; Escape presses the card's "Back".
    backend.keyboardFocus().handleKey(engine, engine::FocusKey::Back);
    engine.runFrame();
    expectOneAnswer(Outcome::Cancelled);
}

TEST_F(WindowAccountChooserTest, AConsoleAnswerClosesTheCardAndAQueuedOneSkipsIt) {
    ask(AuthProvider::Facebook);
    ASSERT_NE(card(), nullptr);
    EXPECT_EQ(object("Title").getComponent<engine::Text>()->text, "Sign in with Facebook");
    // True means that a sign-in was waiting and took this answer.
    EXPECT_TRUE(chooser.answer(AuthProvider::Facebook, AccountChoice::account("Ada", "ada@example.org")));
    engine.runFrames(2);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].name, "Ada");
    EXPECT_EQ(card(), nullptr);

    // Nobody is waiting now, so the result is false and the answer is kept for the next Google
    // sign-in.
    EXPECT_FALSE(chooser.answer(AuthProvider::Google, AccountChoice::failed("offline")));
    ask(AuthProvider::Google);
    engine.runFrames(2);
    // The list was not cleared: index 0 is still Ada's answer, and index 1 is the queued failure.
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].outcome, Outcome::Failed);
    EXPECT_EQ(card(), nullptr) << "a scripted answer was waiting; no card was needed";
}

TEST_F(WindowAccountChooserTest, OnlyTheFirstAnswerCountsAndLaterOnesGoToTheNextSignIn) {
    ask();
    // Two presses delivered in one frame: the second finds the sign-in answered.
    queuePress("Account1");
    // Both buttons are found while the card is still up. Account1 was queued first, so it wins and
    // Back must add no second answer.
    queuePress("Back");
    engine.runFrame();
    expectOneAnswer(Outcome::Account, "Ada Lovelace", "ada@example.org");

    // A console answer given now is not swallowed by the closed card: the next sign-in gets it.
    EXPECT_FALSE(chooser.answer(AuthProvider::Google, AccountChoice::cancelled()));
    ask();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].outcome, Outcome::Cancelled);
}

TEST_F(WindowAccountChooserTest, ASceneChangeCancels) {
    ask();
    ASSERT_NE(card(), nullptr);
    // The change is carried out by the frame below, not by this call. The card hangs under the old
    // scene's Canvas and goes with it.
    engine.loadScene("Other");
    engine.runFrame();
    expectOneAnswer(Outcome::Cancelled);
}

// The whole game, headless with the card: the menu's Google button asks on it, the
// console types into its fields, the drawn frame holds it, and the account signs in.
TEST(WindowAccountChooserRun, TheMenuSignsInWithAnAccountCreatedOnTheCard) {
    const testsupport::TempFolder dir("card-run");
    const auto shot = dir / "card.png";
    // The frame counts are waiting time: 700 to get through loading to the sign-in button, 5 for
    // the card to appear, 20 for the sign-in to finish before the globals are read.
    auto run = testsupport::runScript(dir,
                                      {
                                          "frames 700",
                                          "press GoogleSignIn",
                                          "frames 5",
                                          "press AccountChooser/Card/Name",
                                          "type Grace Hopper",
                                          "press AccountChooser/Card/Email",
                                          "type grace@example.org",
                                          "screenshot " + shot.string(),
                                          "press AccountChooser/Card/Create",
                                          "frames 20",
                                          "globals",
                                      },
                                      {"--account-card"});
    // One answer per script line, eleven in all; checked first because the lookups below rely on
    // those answers.
    ASSERT_EQ(run.answers.size(), 11u);
    // Answers are looked up by the start of the command. The capital G tells this line from the
    // email's.
    EXPECT_EQ(run.answerTo("type Grace")["text"], "Grace Hopper");
    EXPECT_EQ(run.answerTo("type grace@example.org")["text"], "grace@example.org");
    EXPECT_EQ(run.answerTo("screenshot")["width"], 720);
    EXPECT_EQ(run.answerTo("globals")["logedInUsername"], "Grace Hopper");
    EXPECT_EQ(run.answerTo("globals")["isLogedIn"], true);
    EXPECT_EQ(run.exitStatus, 0);
}

}  // namespace
