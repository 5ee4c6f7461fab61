/*
 * Holds back an action until a sum is answered. ask stores the target's name and the action, and
 * drawQuestion makes the sum and its four choices. Button presses and typed values both end in
 * answer, which either runs the action or draws again. A question is pending only while the object
 * is active and target_ is not empty, so closing clears both.
 */
#include "screens/ParentalGate.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/FillIn.h"
#include "state/ParentalGateSetting.h"

void ParentalGate::awake() {
    for (std::size_t i = 0; i < choiceButtons.size(); ++i) {
        if (!choiceButtons[i]) continue;
        engine::Handle<ParentalGate> self(this);
        // The handle is tested at press time in case the gate is gone, and choices_ is read then
        // too, so one action serves every later question.
        choiceButtons[i]->addPressAction([self, i] {
            if (self) self->answer(self->choices_[i]);
        });
    }
}

void ParentalGate::ask(std::string target, std::function<void()> open) {
    if (!ParentalGateSetting::isOn(engine())) {
        if (open) open();
        return;
    }
    // With the setting on, the target must not be empty, or isAsking stays false and answer
    // refuses every value.
    target_ = std::move(target);
    open_ = std::move(open);
    if (note) note->gameObject().setActive(false);
    drawQuestion();
    gameObject().setActive(true);
}

bool ParentalGate::isAsking() const { return gameObject().activeSelf() && !target_.empty(); }

std::string ParentalGate::questionText() const { return std::to_string(first_) + " + " + std::to_string(second_); }

bool ParentalGate::answer(int value) {
    if (!isAsking()) return false;
    if (value != first_ + second_) {
        engine().log().info("grown-ups' check before '{}': a wrong answer, the target stays closed", target_);
        if (note) note->gameObject().setActive(true);
        // A new sum each time, so the choices cannot be tried one after another.
        drawQuestion();
        return false;
    }
    // Closed before the target opens, so that what opens is drawn without the check over it.
    auto open = std::move(open_);
    open_ = nullptr;
    target_.clear();
    gameObject().setActive(false);
    // Runs last and from a local, so an action that calls ask again does not have its new question
    // cleared.
    if (open) open();
    return true;
}

void ParentalGate::cancel() {
    open_ = nullptr;
    target_.clear();
    gameObject().setActive(false);
}

void ParentalGate::drawQuestion() {
    // Two numbers of two digits that carry: beyond counting on fingers, easy for a grown-up.
    engine::Random& random = engine().random();
    first_ = random.range(12, 50);
    second_ = random.range(12, 50);
    const int right = first_ + second_;
    // Wrong answers close to the right one, so the right one does not stand out by its size.
    std::array<int, 4> offered{right, 0, 0, 0};
    // `filled` moves on only for a number not yet offered: for 71, an offset of -3 gives 68, and a
    // second 68 is drawn again.
    for (std::size_t filled = 1; filled < offered.size();) {
        const int off = random.range(1, 11) * (random.range(0, 2) == 0 ? -1 : 1);
        const int candidate = right + off;
        if (std::find(offered.begin(), offered.begin() + static_cast<long>(filled), candidate) ==
            offered.begin() + static_cast<long>(filled))
            offered[filled++] = candidate;
    }
    const int rightAt = random.range(0, 4);
    // The right answer starts in entry 0 and trades places with a random entry, possibly itself.
    std::swap(offered[0], offered[static_cast<std::size_t>(rightAt)]);
    choices_ = offered;
    if (question) question->text = engine::fillIn(engine().translate("What is {}?"), {questionText()});
    for (std::size_t i = 0; i < choiceButtons.size(); ++i) {
        if (!choiceButtons[i]) continue;
        engine::GameObject* label = choiceButtons[i]->gameObject().findChild("Label");
        if (auto* text = label ? label->getComponent<engine::Text>() : nullptr)
            text->text = std::to_string(choices_[i]);
    }
}
