// The window's input, on SDL's offscreen video driver (a window nobody sees): mouse
// presses count on release over the same button, keys move the focus and press, and the
// window going to the background pauses the game.

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Picture.h"
#include "engine/sdl/SdlBackend.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "support/Pixels.h"
#include "support/ShippedAssets.h"
#include "support/TempFolder.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// While SDL's video runs, the display's system libraries (D-Bus among them) allocate what
// they keep for the life of the process, and are unloaded at exit: not ours to check for
// leaks. The engine's own allocations are checked by every other test of the program.
void systemLibrariesRun(bool running) {
#if defined(__SANITIZE_ADDRESS__)
    if (running) {
        __lsan_disable();
    } else {
        __lsan_enable();
    }
#else
    (void)running;
#endif
}

using engine::GameObject;

class PauseListener : public engine::Component {
public:
    explicit PauseListener(std::vector<std::string>& heard) : heard_(heard) {}

protected:
    void onApplicationPause(bool paused) override { heard_.push_back(paused ? "pause" : "resume"); }
    void onApplicationFocus(bool focused) override { heard_.push_back(focused ? "focus gained" : "focus lost"); }

private:
    std::vector<std::string>& heard_;
};

class SdlBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // The offscreen driver's GPU surface keeps its first size; software follows the window.
        setenv("SDL_RENDER_DRIVER", "software", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::string error;
        systemLibrariesRun(true);
        backend = engine::SdlBackend::create(testsupport::shippedAssets(), log, &error);
        ASSERT_TRUE(backend) << error;
        engine = std::make_unique<engine::Engine>(*backend, log, engine::EngineOptions{paths, 1});
        GameObject& canvas = engine->createObject("Canvas");
        canvas.rect = {0, 0, 720, 1280};
        canvas.addComponent<PauseListener>(heard);
        play = &button(canvas, "Play", {160, 340, 400, 120});
        button(canvas, "Settings", {160, 500, 400, 120});
        engine->runFrame();
        // Whatever the window said on opening (shown, focus) is not part of the test.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override {
        engine.reset();
        backend.reset();
        systemLibrariesRun(false);
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("SDL_RENDER_DRIVER");
    }

    engine::Button& button(GameObject& parent, const std::string& name, engine::Rect rect) {
        GameObject& object = engine->createObject(name, &parent);
        object.rect = rect;
        object.addComponent<engine::Image>().color = engine::Color::rgb(255, 196, 87);
        auto& b = object.addComponent<engine::Button>();
        b.addPressAction([this, name] { heard.push_back("pressed " + name); });
        return b;
    }

    // The window starts at 540 x 960: window pixels are three quarters of screen units.
    void mouse(Uint32 type, float screenX, float screenY) {
        SDL_Event event{};
        event.type = type;
        if (type == SDL_MOUSEMOTION) {
            event.motion.windowID = windowId();
            event.motion.x = static_cast<int>(screenX * 0.75f);
            event.motion.y = static_cast<int>(screenY * 0.75f);
        } else {
            event.button.windowID = windowId();
            event.button.button = SDL_BUTTON_LEFT;
            event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            event.button.x = static_cast<int>(screenX * 0.75f);
            event.button.y = static_cast<int>(screenY * 0.75f);
        }
        SDL_PushEvent(&event);
    }
    void key(SDL_Keycode sym) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.windowID = windowId();
        event.key.keysym.sym = sym;
        SDL_PushEvent(&event);
    }
    void windowEvent(Uint8 what) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = windowId();
        event.window.event = what;
        SDL_PushEvent(&event);
    }
    Uint32 windowId() const {
        // The backend's window is the only one in the process.
        Uint32 id = 0;
        for (Uint32 candidate = 1; candidate < 64 && !id; ++candidate) {
            if (SDL_GetWindowFromID(candidate)) id = candidate;
        }
        return id;
    }
    std::vector<std::string> take() { return std::exchange(heard, {}); }

    testsupport::TempFolder folder{"sdl"};
    engine::Paths paths = folder.enginePaths();
    engine::Log log;
    std::unique_ptr<engine::SdlBackend> backend;
    std::unique_ptr<engine::Engine> engine;
    engine::Button* play = nullptr;
    std::vector<std::string> heard;
};

using Heard = std::vector<std::string>;

using testsupport::Rgb;
using testsupport::rgbAt;

TEST_F(SdlBackendTest, AMousePressCountsOnReleaseOverTheButtonItWentDownOn) {
    mouse(SDL_MOUSEBUTTONDOWN, 360, 400);
    engine->runFrame();
    EXPECT_EQ(take(), Heard{}) << "nothing while held";
    mouse(SDL_MOUSEBUTTONUP, 300, 420);
    engine->runFrame();
    engine->runFrame();
    EXPECT_EQ(take(), Heard{"pressed Play"});

    // Slid off onto another button before lifting: nothing, as on a phone.
    mouse(SDL_MOUSEBUTTONDOWN, 360, 400);
    mouse(SDL_MOUSEMOTION, 360, 560);
    mouse(SDL_MOUSEBUTTONUP, 360, 560);
    engine->runFrame();
    engine->runFrame();
    EXPECT_EQ(take(), Heard{});

    // A button that cannot be pressed takes no press.
    play->pressable = false;
    mouse(SDL_MOUSEBUTTONDOWN, 360, 400);
    mouse(SDL_MOUSEBUTTONUP, 360, 400);
    engine->runFrame();
    engine->runFrame();
    EXPECT_EQ(take(), Heard{});
}

TEST_F(SdlBackendTest, ArrowKeysMoveTheFocusAndEnterPresses) {
    key(SDLK_DOWN);
    key(SDLK_DOWN);
    key(SDLK_RETURN);
    engine->runFrame();
    engine->runFrame();
    EXPECT_EQ(take(), Heard{"pressed Settings"});
    ASSERT_TRUE(backend->keyboardFocus().current(*engine));
    EXPECT_EQ(backend->keyboardFocus().current(*engine)->name(), "Settings");
}

TEST_F(SdlBackendTest, TheWindowGoingToTheBackgroundPausesTheGameAndTakesItsFocusOnce) {
    windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    windowEvent(SDL_WINDOWEVENT_MINIMIZED);
    engine->runFrame();
    EXPECT_EQ(take(), (Heard{"pause", "focus lost"}));
    windowEvent(SDL_WINDOWEVENT_RESTORED);
    engine->runFrame();
    EXPECT_EQ(take(), Heard{}) << "still without focus";
    windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    engine->runFrame();
    EXPECT_EQ(take(), (Heard{"resume", "focus gained"}));

    // Minimised alone is in the background too.
    windowEvent(SDL_WINDOWEVENT_MINIMIZED);
    engine->runFrame();
    EXPECT_EQ(take(), (Heard{"pause", "focus lost"}));
    windowEvent(SDL_WINDOWEVENT_RESTORED);
    engine->runFrame();
    EXPECT_EQ(take(), (Heard{"resume", "focus gained"}));

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_FALSE(backend->quitRequested());
    engine->runFrame();
    EXPECT_TRUE(backend->quitRequested());
}

TEST_F(SdlBackendTest, AFrameLastsTheRealTimeSinceTheLastAtMostATenthOfASecond) {
    backend->beginFrame();
    const double paced = backend->beginFrame();
    EXPECT_GT(paced, 0.0);
    EXPECT_LT(paced, 0.1);
    SDL_Delay(150);
    EXPECT_DOUBLE_EQ(backend->beginFrame(), 0.1) << "a stall does not jump the game's clock";
}

TEST_F(SdlBackendTest, AStillScreenIsShownOnceAndEveryChangeShowsAgain) {
    const auto shownAfter = [&](const std::function<void()>& change) {
        const std::uint64_t before = backend->presentedFrames();
        change();
        engine->runFrames(3);
        return backend->presentedFrames() - before;
    };
    EXPECT_EQ(shownAfter([] {}), 0u) << "nothing changed";
    EXPECT_EQ(
        shownAfter([&] { play->gameObject().getComponent<engine::Image>()->color = engine::Color::rgb(9, 9, 9); }), 1u)
        << "a colour";
    EXPECT_EQ(shownAfter([&] { play->gameObject().rect.x += 1; }), 1u) << "a move";
    EXPECT_EQ(shownAfter([&] { mouse(SDL_MOUSEBUTTONDOWN, 360, 400); }), 1u) << "the held look";
    EXPECT_EQ(shownAfter([&] { mouse(SDL_MOUSEBUTTONUP, 360, 400); }), 1u) << "let go";
    EXPECT_EQ(shownAfter([&] { windowEvent(SDL_WINDOWEVENT_EXPOSED); }), 1u) << "uncovered";
    EXPECT_EQ(shownAfter([] {}), 0u);

    // What the window shows while it is not drawn is still read back as it stands.
    const auto shot = backend->readScreen();
    ASSERT_TRUE(shot);
    EXPECT_EQ(rgbAt(*shot, 270, 300), (Rgb{9, 9, 9})) << "Play";
}

TEST_F(SdlBackendTest, TheWholeWindowIsReadBackLetterboxedWhenItsShapeDiffers) {
    const auto shot = backend->readScreen();
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->width(), 540);
    EXPECT_EQ(shot->height(), 960);
    EXPECT_EQ(rgbAt(*shot, 270, 300), (Rgb{255, 196, 87})) << "Play";

    // A window wider than the portrait screen shows the screen in the middle, bars beside it.
    SDL_SetWindowSize(SDL_GetWindowFromID(windowId()), 1000, 960);
    SDL_PumpEvents();
    engine->runFrame();
    const auto wide = backend->readScreen();
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->width(), 1000);
    EXPECT_EQ(wide->height(), 960);
    EXPECT_EQ(rgbAt(*wide, 500, 300), (Rgb{255, 196, 87})) << "Play, in the middle";
    EXPECT_EQ(rgbAt(*wide, 100, 300), (Rgb{214, 222, 236})) << "the bar on the left";
    EXPECT_EQ(rgbAt(*wide, 900, 300), (Rgb{214, 222, 236})) << "the bar on the right";
}

}  // namespace
