#pragma once
#include <array>
#include <functional>
#include <string>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

/// The grown-ups' check before the shop, sharing and the store link: the sum of two
/// two-digit numbers, answered by choosing among four. A wrong answer keeps the target
/// closed and asks another question; "Cancel" closes the check. It sits on its own dimmed
/// screen, hidden until asked; with the "Grown-ups only" setting off it opens every target
/// at once.
class ParentalGate : public engine::Component {
public:
    engine::Handle<engine::Text> question;
    /// Says that the last answer was wrong; hidden until one is.
    engine::Handle<engine::Text> note;
    std::array<engine::Handle<engine::Button>, 4> choiceButtons;

    /// Open `target` (named for the console and the log) through `open`, at once when the
    /// setting is off, otherwise after a right answer. A second ask replaces the first.
    void ask(std::string target, std::function<void()> open);
    /// The answer `value`, chosen or typed: right opens the target and closes the check,
    /// wrong draws a new question and keeps the target closed. Whether it was right.
    bool answer(int value);
    /// Close the check; the target stays closed.
    void cancel();

    /// Shown and waiting for an answer.
    bool isAsking() const;
    /// What the check guards now; "" when it is closed.
    const std::string& target() const { return target_; }
    /// "23 + 48"
    std::string questionText() const;
    /// The four answers offered, one of them right, in their order on screen.
    const std::array<int, 4>& choices() const { return choices_; }

protected:
    void awake() override;

private:
    void drawQuestion();

    int first_ = 0;
    int second_ = 0;
    std::array<int, 4> choices_{};
    std::string target_;
    std::function<void()> open_;
};
