// Commands that look at the screen: a screenshot of the drawn frame, and the keys of
// keyboard play. They work in the window and headless; a headless run starts drawing
// (in memory, with SDL's software renderer) at its first screenshot.

#include <algorithm>
#include <filesystem>

#include "app/console/Console.h"
#include "engine/AtomicFile.h"
#include "engine/Engine.h"
#include "engine/KeyboardFocus.h"
#include "engine/Picture.h"
#include "engine/Png.h"
#include "engine/headless/HeadlessBackend.h"
#include "engine/sdl/SdlBackend.h"
#include "engine/sdl/SdlOffscreenRenderer.h"
#include "engine/ui/TextField.h"

namespace app {

namespace {

std::shared_ptr<engine::Picture> drawnFrame(ConsoleContext& ctx) {
    if (ctx.headless) {
        if (!ctx.headless->frameRenderer()) {
            auto renderer = engine::makeOffscreenRenderer(ctx.engine.assets(), ctx.engine.log());
            if (!renderer) throw CommandError("cannot draw: the offscreen renderer did not start (see log)");
            ctx.headless->setFrameRenderer(std::move(renderer));
        }
        // Between frames the scene is as the last frame left it: draw it as it stands.
        ctx.headless->draw(ctx.engine);
    }
    return ctx.engine.lastFrame();
}

Json screenshot(ConsoleContext& ctx, const Arguments& args) {
    needArguments(args, 1, kAnyNumber);
    // The whole rest of the line, so that a file name may hold spaces.
    const std::filesystem::path file = ctx.rawArguments;
    auto picture = drawnFrame(ctx);
    if (!picture) throw CommandError("no drawn frame to read back");
    // A screenshot has no transparency: 24-bit RGB, as a shared one is.
    const auto png = engine::encodePng(*picture, true);
    if (png.empty()) throw CommandError("cannot encode the screenshot");
    std::string error;
    if (!engine::writeFileAtomically(file, png, &error))
        throw CommandError("cannot write " + file.string() + ": " + error);
    return Json{{"screenshot", file.string()}, {"width", picture->width()}, {"height", picture->height()}};
}

engine::KeyboardFocus* focusOf(ConsoleContext& ctx) {
    if (ctx.headless) return &ctx.headless->keyboardFocus();
    if (auto* window = dynamic_cast<engine::SdlBackend*>(&ctx.engine.backend())) return &window->keyboardFocus();
    return nullptr;
}

Json key(ConsoleContext& ctx, const Arguments& args) {
    needArguments(args, 1);
    static const std::pair<const char*, engine::FocusKey> kKeys[] = {
        {"left", engine::FocusKey::Left},   {"right", engine::FocusKey::Right}, {"up", engine::FocusKey::Up},
        {"down", engine::FocusKey::Down},   {"enter", engine::FocusKey::Press}, {"space", engine::FocusKey::Press},
        {"escape", engine::FocusKey::Back}, {"s", engine::FocusKey::Status},
    };
    const std::string& name = args[0];
    const auto found = std::find_if(std::begin(kKeys), std::end(kKeys), [&](const auto& k) { return name == k.first; });
    if (found == std::end(kKeys))
        throw CommandError("KEY must be left, right, up, down, enter, space, escape or s, not '" + name + "'");
    engine::KeyboardFocus* focus = focusOf(ctx);
    if (!focus) throw CommandError("this backend has no keyboard focus");

    focus->handleKey(ctx.engine, found->second);
    ctx.engine.runFrame();
    const engine::GameObject* focused = focus->current(ctx.engine);
    return Json{{"key", name}, {"focus", focused ? Json(pathOf(*focused)) : Json(nullptr)}};
}

// What the player would type into the focused field; the whole rest of the line, spaces too.
Json type(ConsoleContext& ctx, const Arguments& args) {
    needArguments(args, 1, kAnyNumber);
    engine::TextField* field = engine::TextField::focusedIn(ctx.engine);
    if (!field) throw CommandError("no text field has the typing focus (press one first)");
    field->appendText(ctx.rawArguments);
    ctx.engine.runFrame();
    return Json{{"field", pathOf(field->gameObject())}, {"text", field->text}};
}

}  // namespace

void addScreenCommands(Console& console) {
    console.add({"screenshot", "screenshot FILE",
                 R"(the drawn frame as a 24-bit RGB PNG; answers {"screenshot":FILE,"width":W,"height":H})",
                 screenshot});
    console.add({"key", "key left|right|up|down|enter|space|escape|s",
                 R"(a key to the keyboard focus (s asks where things stand); answers {"key":KEY,"focus":PATH})", key});
    console.add(
        {"type", "type TEXT", R"(types into the focused text field; answers {"field":PATH,"text":TEXT})", type});
}

}  // namespace app
