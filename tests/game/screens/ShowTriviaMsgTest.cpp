// The trivia screen draws a new message each time it is shown.

#include <set>

#include "screens/ShowTriviaMsg.h"
#include "tests/game/GameSceneFixture.h"

namespace {

using gametest::GameSceneTest;

// Puts one hidden screen with a ShowTriviaMsg into a scene, shows it several times, and gathers
// the text after each showing. A test supplies the list of messages and judges the texts that come
// back.
class ShowTriviaMsgTest : public GameSceneTest {
protected:
    /// Show the trivia screen `times` times; the messages it showed.
    std::vector<std::string> showTimes(const std::vector<std::string>& messages, int times) {
        engine.registerScene("Trivia", [messages](engine::GameObject& root) {
            auto& screen = root.addChild("TriviaScreen");
            // Hidden at the start, so the first setActive(true) in the loop is a real showing.
            screen.setActive(false);
            auto& trivia = screen.addComponent<ShowTriviaMsg>();
            trivia.messages = messages;
            trivia.msg = &screen.addChild("Message").addComponent<engine::Text>();
            // This text is in no test's list, so a showing that left it in place would fail.
            trivia.msg->text = "from the scene";
        });
        EXPECT_TRUE(engine.loadSceneNow("Trivia"));
        engine::GameObject* screen = nullptr;
        engine.visitAll([&](engine::GameObject& o) {
            if (o.name() == "TriviaScreen") screen = &o;
            return screen == nullptr;
        });
        std::vector<std::string> shown;
        for (int i = 0; i < times; ++i) {
            screen->setActive(true);
            engine.runFrame();
            shown.push_back(screen->getComponent<ShowTriviaMsg>()->msg->text);
            // Hidden again, so the next pass is a new showing.
            screen->setActive(false);
        }
        return shown;
    }
};

TEST_F(ShowTriviaMsgTest, EveryShowingDrawsAMessageFromTheList) {
    const std::vector<std::string> facts = {"a", "b", "c", "d", "e"};
    const auto shown = showTimes(facts, 30);
    std::set<std::string> distinct(shown.begin(), shown.end());
    for (const auto& message : distinct)
        EXPECT_NE(std::find(facts.begin(), facts.end(), message), facts.end()) << message;
    // With even, independent draws, 30 staying within two of five messages has a chance of at most
    // 10 × 0.4^30, about 1e-11.
    EXPECT_GE(distinct.size(), 3u) << "the message is drawn anew each time";
}

TEST_F(ShowTriviaMsgTest, OneMessageIsShownEveryTimeAndNoneShowsAnEmptyText) {
    EXPECT_EQ(showTimes({"only"}, 3), (std::vector<std::string>{"only", "only", "only"}));
    EXPECT_EQ(showTimes({}, 2), (std::vector<std::string>{"", ""}));
}

}  // namespace
