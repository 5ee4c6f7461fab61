// Commands that read and drive the engine itself: frames and time, presses, the
// application pause, the window's focus, the scene, any object, the preference store and
// the log.

#include <cmath>

#include "app/console/Console.h"
#include "engine/Engine.h"
#include "engine/KeyboardFocus.h"
#include "engine/Preferences.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/PictureDisplay.h"
#include "engine/ui/Text.h"

namespace app {

namespace {

// Gives the engine's count after the run, not the number of frames asked for, so two answers can
// be subtracted.
Json frameAnswer(ConsoleContext& ctx) { return Json{{"frame", ctx.engine.time().frameCount}}; }

// "drawn" draws each of them in full even when nothing changed: the drawing's cost, timed.
Json frames(ConsoleContext& ctx, const Arguments& args) {
    needArguments(args, 1, 2);
    if (args.size() == 2 && args[1] != "drawn") throw UsageError();
    const int count = parseInt(args[0], "N");
    // Checked before the cast below, which would turn -1 into a huge unsigned count.
    if (count < 0) throw CommandError("N must not be negative");
    const bool drawn = args.size() == 2;
    // The setting is made on the backend, not on this run of frames, so it is switched off again
    // once they are done.
    if (drawn) ctx.engine.backend().drawEveryFrame(true);
    ctx.engine.runFrames(static_cast<std::uint64_t>(count));
    if (drawn) ctx.engine.backend().drawEveryFrame(false);
    return frameAnswer(ctx);
}

// Rounds up to whole frames: 0.11 s is 6.6 frames and runs 7, 0.5 s runs 30, and 0 runs none.
Json step(ConsoleContext& ctx, const Arguments& args) {
    needArguments(args, 1);
    const double seconds = parseNumber(args[0], "SECONDS");
    if (seconds < 0) throw CommandError("SECONDS must not be negative");
    // Frames are 1/60 s of game time; a tiny epsilon keeps 0.1 at 6 frames.
    ctx.engine.runFrames(static_cast<std::uint64_t>(std::ceil(seconds * 60.0 - 1e-9)));
    return frameAnswer(ctx);
}

// Presses only when the name leads to exactly one button that can take it, so an unclear name does
// not press one by chance. Each match with a button goes into one of two lists: those that can be
// pressed, and the rest with the reason they cannot, which become the candidates of the error.
Json press(ConsoleContext& ctx, const Arguments& args) {
    needArguments(args, 1);
    const std::string& name = args[0];
    std::vector<engine::GameObject*> pressable;
    std::vector<std::string> others;
    for (engine::GameObject* object : ctx.engine.findAllByPath(name, false)) {
        auto* button = object->getComponent<engine::Button>();
        if (!button) continue;
        if (object->activeInScene() && button->pressable) {
            pressable.push_back(object);
        } else {
            others.push_back(pathOf(*object) + (object->activeInScene() ? " (not pressable)" : " (hidden)"));
        }
    }
    // Matches that are hidden or not pressable do not make the name unclear: with one visible,
    // pressable Home and one hidden Home, the visible one is pressed.
    if (pressable.size() == 1) {
        ctx.engine.queuePress(*pressable.front()->getComponent<engine::Button>());
        ctx.engine.runFrame();
        return Json{{"pressed", name}};
    }
    Json candidates = Json::array();
    // Without any button of that name the candidates are an empty array, which tells a wrong name
    // from a button that is only hidden or not pressable at the moment.
    if (pressable.empty()) {
        for (const auto& other : others) candidates.push_back(other);
        throw CommandError("no pressable button '" + name + "'", Json{{"candidates", candidates}});
    }
    for (auto* object : pressable) candidates.push_back(pathOf(*object));
    throw CommandError("more than one pressable button '" + name + "'", Json{{"candidates", candidates}});
}

// Shared by pause and resume. The notification is queued and one frame is run to deliver it before
// the answer is given.
Json applicationPause(ConsoleContext& ctx, bool paused) {
    ctx.engine.queueApplicationPause(paused);
    ctx.engine.runFrame();
    return Json{{"paused", paused}};
}

// The notification the window sends when it loses or regains the player's focus (the
// window sends the application pause with it; `pause` and `resume` send that one alone).
Json focus(ConsoleContext& ctx, const Arguments& args) {
    needArguments(args, 1);
    if (args[0] != "lost" && args[0] != "gained") throw UsageError();
    const bool focused = args[0] == "gained";
    ctx.engine.queueFocusChange(focused);
    ctx.engine.runFrame();
    return Json{{"focused", focused}};
}

Json scene(ConsoleContext& ctx, const Arguments& args) {
    needArguments(args, 0);
    return Json{{"scene", ctx.engine.sceneName()}};
}

Json object(ConsoleContext& ctx, const Arguments& args, const std::vector<ObjectReporter>& reporters) {
    needArguments(args, 1);
    auto found = ctx.engine.findAllByPath(args[0], false);
    if (found.empty()) throw CommandError("no object '" + args[0] + "'");
    // Prefer the one a player can see when a name is used more than once.
    engine::GameObject* object = found.front();
    // The first match active in the scene wins. With a hidden match followed by a visible one it
    // is the second; if all are hidden, the first one found stays, so hidden objects can be read
    // too.
    for (auto* candidate : found) {
        if (candidate->activeInScene()) {
            object = candidate;
            break;
        }
    }
    Json answer{{"name", object->name()}, {"active", object->activeSelf()}, {"activeInScene", object->activeInScene()}};
    if (auto* text = object->getComponent<engine::Text>()) answer["text"] = text->text;
    // An Image is asked first, and only it gives fill; a PictureDisplay supplies alpha only where
    // there is no Image. A part the object lacks leaves its key out.
    if (auto* image = object->getComponent<engine::Image>()) {
        answer["fill"] = image->fillAmount;
        answer["alpha"] = image->color.a;
    } else if (auto* display = object->getComponent<engine::PictureDisplay>()) {
        answer["alpha"] = display->color.a;
    }
    if (auto* button = object->getComponent<engine::Button>()) answer["pressable"] = button->pressable;
    answer["rect"] = rectJson(engine::screenRectOf(*object));
    // Reporters run last, on the filled answer, so one that writes a key already set replaces its
    // value.
    for (const auto& reporter : reporters) reporter(*object, answer);
    return answer;
}

Json prefs(ConsoleContext& ctx, const Arguments& args) {
    needArguments(args, 0);
    Json answer = Json::object();
    for (const auto& [key, value] : ctx.engine.preferences().entries()) {
        if (const auto* text = std::get_if<std::string>(&value)) {
            answer[key] = *text;
        } else {
            // A value that is not text must be an int: std::get throws for any other type, which
            // the console would answer as an error.
            answer[key] = std::get<int>(value);
        }
    }
    return answer;
}

Json log(ConsoleContext& ctx, const Arguments& args) {
    needArguments(args, 0);
    // Taking the lines uses them up, so a caller must keep what it needs: the next log starts
    // after them.
    return Json{{"lines", ctx.engine.log().takeNew()}};
}

Json quit(ConsoleContext& ctx, const Arguments& args) {
    needArguments(args, 0);
    // Only raises the flag. The answer is still written, and Console::run stops before it reads
    // another line.
    ctx.quit = true;
    return Json{{"quit", true}};
}

}  // namespace

void addEngineCommands(Console& console) {
    console.add(
        {"frames", "frames N [drawn]", R"(runs N frames, drawn in full with drawn; answers {"frame":F})", frames});
    console.add({"step", "step SECONDS", R"(runs ceil(SECONDS x 60) frames; answers {"frame":F})", step});
    console.add(
        {"press", "press NAME|PATH",
         R"(presses the one active, pressable button of that name in the frame it runs; answers {"pressed":NAME})",
         press});
    console.add({"pause", "pause",
                 R"(the application pause notification, in the frame it runs; answers {"paused":true})",
                 [](ConsoleContext& ctx, const Arguments& args) {
                     needArguments(args, 0);
                     return applicationPause(ctx, true);
                 }});
    console.add({"resume", "resume",
                 R"(the application resume notification, in the frame it runs; answers {"paused":false})",
                 [](ConsoleContext& ctx, const Arguments& args) {
                     needArguments(args, 0);
                     return applicationPause(ctx, false);
                 }});
    console.add(
        {"focus", "focus lost|gained",
         R"(the window's loss or return of the player's focus, in the frame it runs; answers {"focused":false|true})",
         focus});
    console.add({"scene", "scene", R"(the loaded scene; answers {"scene":NAME})", scene});
    console.add({"object", "object NAME|PATH",
                 "an object's name, active flags and rect on the screen, and text, fill, pressable, alpha and stars "
                 "where it has "
                 "them",
                 [&console](ConsoleContext& ctx, const Arguments& args) {
                     // The reporters are read on each call, so those added after this registration
                     // count too. The reference stays good because the console owns this command
                     // and cannot be copied or moved.
                     return object(ctx, args, console.objectReporters());
                 }});
    console.add({"prefs", "prefs", "every preference key with its value", prefs});
    console.add({"log", "log", R"(the log lines written since the previous log; answers {"lines":[...]})", log});
    console.add({"quit", "quit", R"(ends the run; answers {"quit":true})", quit});
}

}  // namespace app
