// Commands for what the player chooses for themselves: the grown-ups' check before the shop,
// sharing and the store link, and what the spoken game said last.

#include <algorithm>
#include <string>

#include "app/console/Console.h"
#include "engine/Engine.h"
#include "engine/ui/Button.h"
#include "screens/Announcer.h"
#include "screens/ParentalGate.h"
#include "screens/UIHandller.h"

namespace app {

namespace {

// Lets a script read and answer the grown-ups' check, and collect what the game announced. The
// check is looked up afresh through the scene's UIHandller for each command, so no pointer
// outlives a scene change. Answers and cancelling go through the real buttons where they exist,
// followed by one frame, and the reply is read after that frame.
ParentalGate* gateOf(ConsoleContext& ctx) {
    engine::GameObject* holder = ctx.engine.find("UIHandler");
    auto* ui = holder ? holder->getComponent<UIHandller>() : nullptr;
    return ui ? ui->parentalGate.get() : nullptr;
}

Json gateState(const ParentalGate& gate) {
    // While nothing is asked, the target, question and choices are left out altogether.
    if (!gate.isAsking()) return Json{{"asking", false}};
    return Json{{"asking", true},
                {"target", gate.target()},
                {"question", gate.questionText()},
                {"choices", Json(gate.choices())}};
}

Json gate(ConsoleContext& ctx, const Arguments& args) {
    needArguments(args, 0, 2);
    ParentalGate* gate = gateOf(ctx);
    if (!gate) throw CommandError("this scene has no grown-ups' check");
    if (args.empty()) return gateState(*gate);
    if (args[0] == "cancel" && args.size() == 1) {
        if (!gate->isAsking()) throw CommandError("the grown-ups' check is not asking anything");
        engine::GameObject* cancel = gate->gameObject().findPath("GateCard/GateCancel");
        // If the button is missing, only the frame runs; the state returned below then tells
        // whether the check has closed.
        if (auto* button = cancel ? cancel->getComponent<engine::Button>() : nullptr) ctx.engine.queuePress(*button);
        ctx.engine.runFrame();
        return gateState(*gate);
    }
    // Also catches `cancel` with an extra word and `answer` without its number.
    if (args[0] != "answer" || args.size() != 2) throw UsageError();
    if (!gate->isAsking()) throw CommandError("the grown-ups' check is not asking anything");
    const int value = parseInt(args[1], "N");
    // Copied before answering, because the check may have moved on by the time "opened" is filled
    // in.
    const std::string target = gate->target();
    // An answer among the four offered is pressed as the player would; any other is typed.
    const auto& choices = gate->choices();
    const auto offered = std::find(choices.begin(), choices.end(), value);
    bool right = false;
    // The position among the choices is also the button's index: with choices 12, 15, 18 and 21,
    // answering 18 presses button 2. An offered value whose button is missing is typed instead.
    if (offered != choices.end() && gate->choiceButtons[static_cast<std::size_t>(offered - choices.begin())]) {
        ctx.engine.queuePress(*gate->choiceButtons[static_cast<std::size_t>(offered - choices.begin())]);
        ctx.engine.runFrame();
        // A press returns no verdict, so the answer counts as right when the check has stopped
        // asking after the frame.
        right = !gate->isAsking();
    } else {
        right = gate->answer(value);
        ctx.engine.runFrame();
    }
    Json answer{{"answered", value}, {"right", right}, {"opened", right ? Json(target) : Json(nullptr)}};
    // Merges the current state into the same object, so after a wrong answer the reply also shows
    // what is being asked now.
    answer.update(gateState(*gate));
    return answer;
}

Json spoken(ConsoleContext&, const Arguments& args) {
    needArguments(args, 0);
    return Json{{"spoken", Announcer::takeSpoken()}};
}

}  // namespace

void addPlayerCommands(Console& console) {
    console.add({"gate", "gate [answer N|cancel]",
                 R"(the grown-ups' check: what it asks → {"asking","target","question","choices"}; )"
                 R"(`answer N` answers it → {"answered","right","opened",…}; `cancel` closes it)",
                 gate});
    console.add({"spoken", "spoken",
                 R"(what the spoken game announced since the previous `spoken`, oldest first → {"spoken":[TEXT,…]})",
                 spoken});
}

}  // namespace app
