#include "engine/sdl/SdlBackend.h"

// Index
//   the window
//   frame pacing
//   input
//   drawing, read-back, sound

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>

#include <SDL.h>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/sdl/SdlAudio.h"
#include "engine/sdl/SdlRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextField.h"

namespace engine {

namespace {
using Clock = std::chrono::steady_clock;

constexpr int kStartWidth = 540;
constexpr int kStartHeight = 960;
constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr double kLongestFrame = 0.1;
// Frames this short on average mean "vsync" does not wait (some virtual displays).
constexpr double kShortestVsyncFrame = 1.0 / 400.0;
constexpr int kVsyncProbeFrames = 60;
constexpr std::int64_t kMousePointer = -1;
#if defined(__EMSCRIPTEN__)
// In a page the browser calls each frame when it draws (requestAnimationFrame), and a sleep
// on the page's thread spins it: the game never sleeps there.
constexpr bool kPacedByBrowser = true;
#else
constexpr bool kPacedByBrowser = false;
#endif

struct Pointer {
    Handle<Button> button;  ///< the button it went down on
    Vec2 at;                ///< where it is now, logical units
};

bool noDisplayDriver(const char* driver) {
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}
}  // namespace

struct SdlBackend::Parts {
    explicit Parts(Log& l) : log(l) {}
    ~Parts() {
        drawing.reset();  // textures go before their renderer
        audio.reset();
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        if (videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }

    Log& log;
    bool videoStarted = false;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<SdlRenderer> drawing;
    std::unique_ptr<SdlAudio> audio;
    KeyboardFocus focus;

    bool vsync = false;
    bool started = false;
    Clock::time_point lastFrame;
    int probedFrames = 0;
    double probedSeconds = 0;

    std::map<std::int64_t, Pointer> pointers;
    bool minimised = false;
    bool unfocused = false;
    bool inBackground = false;
    bool quit = false;

    bool drawnUnpresented = false;
    bool presentDue = false;     ///< something was drawn since the last present
    bool lastPresented = false;  ///< the last frame was shown (and so paced by vsync)
    bool redrawDue = true;       ///< the window's content was lost or uncovered
    bool drawEveryFrame = false;
    std::uint64_t presented = 0;
    Engine* lastDrawn = nullptr;
};

// ---------------------------------------------------------------- the window

std::unique_ptr<SdlBackend> SdlBackend::create(const AssetReader& assets, Log& log, std::string* error) {
    const auto fail = [&](std::string why) -> std::unique_ptr<SdlBackend> {
        if (error) *error = std::move(why);
        return nullptr;
    };
    auto parts = std::make_unique<Parts>(log);
    // Touch arrives as mouse presses too, so one path handles both; mouse never as touch.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        return fail(std::string("SDL did not start: ") + SDL_GetError());
    parts->videoStarted = true;

    // With no display SDL quietly picks a driver that shows nothing; a player would see no
    // window and no reason. Chosen on purpose (SDL_VIDEODRIVER), it is fine.
    if (noDisplayDriver(SDL_GetCurrentVideoDriver()) && !std::getenv("SDL_VIDEODRIVER")) {
        return fail(
            "there is no display to show the window on (DISPLAY and WAYLAND_DISPLAY are unset); "
            "run it under xvfb-run, or with --headless");
    }

    parts->window = SDL_CreateWindow("Lumapip", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kStartWidth,
                                     kStartHeight, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!parts->window) return fail(std::string("cannot open the window: ") + SDL_GetError());
    SDL_SetWindowMinimumSize(parts->window, 180, 320);

    parts->renderer = SDL_CreateRenderer(parts->window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!parts->renderer) {
        log.info("window: no accelerated renderer ({}); drawing in software", SDL_GetError());
        // The software renderer's window surface skips an extra upload this way.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        parts->renderer = SDL_CreateRenderer(parts->window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!parts->renderer) return fail(std::string("cannot draw in the window: ") + SDL_GetError());
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(parts->renderer, &info);
    parts->vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    log.info("window: {} renderer, {}", info.name ? info.name : "unknown",
             kPacedByBrowser ? "paced by the browser"
             : parts->vsync  ? "paced by vsync"
                             : "paced by sleeping to 60 Hz");

    parts->drawing = std::make_unique<SdlRenderer>(parts->renderer, assets, log);
    // Typed text (with the platform's composition of accents) reaches the focused field.
    SDL_StartTextInput();
    parts->audio = std::make_unique<SdlAudio>(log);
    return std::unique_ptr<SdlBackend>(new SdlBackend(std::move(parts)));
}

SdlBackend::SdlBackend(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}

SdlBackend::~SdlBackend() = default;

KeyboardFocus& SdlBackend::keyboardFocus() { return parts_->focus; }

bool SdlBackend::quitRequested() const { return parts_->quit; }

std::uint64_t SdlBackend::presentedFrames() const { return parts_->presented; }

// ---------------------------------------------------------------- frame pacing

double SdlBackend::beginFrame() {
    Parts& p = *parts_;
    Clock::time_point now = Clock::now();
    if (!p.started) {
        p.started = true;
        p.lastFrame = now;
        return kFrameSeconds;
    }
    // Vsync paces the frames in present(); without it, minimised (presents do not wait) or
    // after a still frame that was not presented, sleep out the rest of a 60 Hz frame.
    if (!kPacedByBrowser && (!p.vsync || p.minimised || !p.lastPresented)) {
        const auto due =
            p.lastFrame + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kFrameSeconds));
        if (now < due) {
            std::this_thread::sleep_until(due);
            now = Clock::now();
        }
    }
    const double seconds = std::chrono::duration<double>(now - p.lastFrame).count();
    p.lastFrame = now;
    if (!kPacedByBrowser && p.vsync && p.lastPresented && p.probedFrames < kVsyncProbeFrames) {
        p.probedSeconds += seconds;
        if (++p.probedFrames == kVsyncProbeFrames && p.probedSeconds / kVsyncProbeFrames < kShortestVsyncFrame) {
            p.vsync = false;
            p.log.info("window: vsync does not wait on this display; pacing by sleeping to 60 Hz");
        }
    }
    // A long stall (a dragged window, a debugger) must not jump the game's clock.
    return std::clamp(seconds, 0.0, kLongestFrame);
}

// ---------------------------------------------------------------- input

void SdlBackend::pollInput(Engine& engine) {
    Parts& p = *parts_;
    const auto pointerDown = [&](std::int64_t id, Vec2 at) {
        Button* button = buttonAt(engine, at);
        if (button && button->pressable) {
            p.pointers[id] = Pointer{Handle<Button>(button), at};
        } else {
            p.pointers.erase(id);
        }
    };
    const auto pointerUp = [&](std::int64_t id, Vec2 at) {
        auto it = p.pointers.find(id);
        if (it == p.pointers.end()) return;
        Button* button = it->second.button.get();
        p.pointers.erase(it);
        // Like a phone: the press counts when the finger lifts over the button it went down on.
        if (button && buttonAt(engine, at) == button) engine.queuePress(*button);
    };
    const auto key = [&](FocusKey which) { p.focus.handleKey(engine, which); };

    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
            case SDL_QUIT:
                p.quit = true;
                break;
            case SDL_WINDOWEVENT:
                switch (event.window.event) {
                    case SDL_WINDOWEVENT_MINIMIZED:
                    case SDL_WINDOWEVENT_HIDDEN:  // a page's tab the player left, too
                        p.minimised = true;
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_MAXIMIZED:
                    case SDL_WINDOWEVENT_SHOWN:
                        p.minimised = false;
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        p.unfocused = true;
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        p.unfocused = false;
                        break;
                    case SDL_WINDOWEVENT_LEAVE:
                        p.pointers.clear();
                        break;
                    case SDL_WINDOWEVENT_EXPOSED:
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        p.redrawDue = true;
                        break;
                    default:
                        break;
                }
                break;
            case SDL_APP_WILLENTERBACKGROUND:
                p.minimised = true;
                break;
            case SDL_APP_DIDENTERFOREGROUND:
                p.minimised = false;
                break;
            case SDL_RENDER_TARGETS_RESET:
                p.redrawDue = true;
                break;
            case SDL_RENDER_DEVICE_RESET:
                p.drawing->dropTextures();
                p.redrawDue = true;
                break;
            // With a logical size set, SDL gives mouse positions in the game's screen units.
            case SDL_MOUSEBUTTONDOWN:
                if (event.button.button == SDL_BUTTON_LEFT) {
                    pointerDown(kMousePointer,
                                {static_cast<float>(event.button.x), static_cast<float>(event.button.y)});
                }
                break;
            case SDL_MOUSEBUTTONUP:
                if (event.button.button == SDL_BUTTON_LEFT) {
                    pointerUp(kMousePointer, {static_cast<float>(event.button.x), static_cast<float>(event.button.y)});
                }
                break;
            case SDL_MOUSEMOTION:
                if (auto it = p.pointers.find(kMousePointer); it != p.pointers.end()) {
                    it->second.at = {static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)};
                }
                break;
            case SDL_KEYDOWN: {
                const bool repeat = event.key.repeat != 0;
                switch (event.key.keysym.sym) {
                    case SDLK_LEFT:
                        key(FocusKey::Left);
                        break;
                    case SDLK_RIGHT:
                        key(FocusKey::Right);
                        break;
                    case SDLK_UP:
                        key(FocusKey::Up);
                        break;
                    case SDLK_DOWN:
                        key(FocusKey::Down);
                        break;
                    case SDLK_RETURN:
                    case SDLK_KP_ENTER:
                    case SDLK_SPACE:
                        // While a field takes typing, a space is a character (it comes as text).
                        if (!repeat && !(event.key.keysym.sym == SDLK_SPACE && TextField::focusedIn(engine))) {
                            key(FocusKey::Press);
                        }
                        break;
                    case SDLK_s:
                        // While a field takes typing, an s is a letter (it comes as text).
                        if (!repeat && !TextField::focusedIn(engine)) key(FocusKey::Status);
                        break;
                    case SDLK_BACKSPACE:
                        if (TextField* field = TextField::focusedIn(engine)) field->backspace();
                        break;
                    case SDLK_ESCAPE:
                    case SDLK_AC_BACK:
                        if (!repeat) key(FocusKey::Back);
                        break;
                    default:
                        break;
                }
                break;
            }
            case SDL_TEXTINPUT:
                if (TextField* field = TextField::focusedIn(engine)) field->appendText(event.text.text);
                break;
            default:
                break;
        }
    }
    // Minimised or in another window's shadow, the game is in the background: the same
    // notifications a phone sends when the player switches apps, the pause and the focus.
    const bool background = p.minimised || p.unfocused;
    if (background != p.inBackground) {
        p.inBackground = background;
        engine.queueApplicationPause(background);
        engine.queueFocusChange(!background);
    }
}

// ---------------------------------------------------------------- drawing, read-back, sound

FrameHighlights SdlBackend::highlights(Engine& engine) {
    FrameHighlights shown;
    shown.focused = parts_->focus.current(engine);
    // A held button looks pressed only while the pointer is still over it, as the release
    // would then press it.
    for (const auto& [id, pointer] : parts_->pointers) {
        Button* button = pointer.button.get();
        if (button && buttonAt(engine, pointer.at) == button) shown.pressed = &button->gameObject();
    }
    return shown;
}

void SdlBackend::draw(Engine& engine) {
    Parts& p = *parts_;
    p.lastDrawn = &engine;
    // A still screen is neither drawn nor presented again: the window keeps showing it.
    if (p.redrawDue || p.drawEveryFrame) {
        p.drawing->draw(engine, highlights(engine));
    } else if (!p.drawing->drawIfChanged(engine, highlights(engine))) {
        return;
    }
    p.redrawDue = false;
    p.drawnUnpresented = true;
    p.presentDue = true;
}

void SdlBackend::drawEveryFrame(bool on) { parts_->drawEveryFrame = on; }

std::shared_ptr<Picture> SdlBackend::readScreen() {
    // After a present the back buffer's content is undefined: draw the scene again.
    if (!parts_->drawnUnpresented) {
        if (!parts_->lastDrawn) return nullptr;
        parts_->redrawDue = true;
        draw(*parts_->lastDrawn);
    }
    return parts_->drawing->readPixels();
}

std::shared_ptr<Picture> SdlBackend::readSceneOnly() {
    if (!parts_->lastDrawn) return nullptr;
    Engine& engine = *parts_->lastDrawn;
    parts_->drawing->draw(engine, {});
    auto scene = parts_->drawing->readPixels();
    // The window still shows the player where the focus is.
    parts_->redrawDue = true;
    draw(engine);
    return scene;
}

void SdlBackend::present() {
    Parts& p = *parts_;
    p.lastPresented = p.presentDue;
    if (!p.presentDue) return;
    SDL_RenderPresent(p.renderer);
    ++p.presented;
    p.presentDue = false;
    p.drawnUnpresented = false;
}

AudioOutput& SdlBackend::audio() { return *parts_->audio; }

}  // namespace engine
