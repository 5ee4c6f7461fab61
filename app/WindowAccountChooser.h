#pragma once
// The account chooser of the window: a sign-in shows a card over the current screen with
// this machine's accounts of that kind, a form to create one (name and e-mail address) and
// "Cancel". It is still a scripted chooser, so the console's `signin` answers as before:
// an answer queued ahead wins at once, and one given while the card is up closes it. The
// first answer is the only one the sign-in receives.

#include <memory>
#include <mutex>

#include "platform/signin/ScriptedAccountChooser.h"

namespace engine {
class Engine;
}

namespace app {

class WindowAccountChooser : public platform::ScriptedAccountChooser {
public:
    /// The chooser shows its card in `engine`'s scene, which must outlive the chooser's use
    /// on the main thread. Built on the main thread.
    explicit WindowAccountChooser(engine::Engine& engine);
    ~WindowAccountChooser() override;
    WindowAccountChooser(const WindowAccountChooser&) = delete;
    WindowAccountChooser& operator=(const WindowAccountChooser&) = delete;

    /// Asks on the card, shown at the start of the next frame (unless a scripted answer is
    /// waiting). Any thread.
    void choose(platform::AuthProvider kind, std::vector<platform::LocalAccount> known, Answer answer) override;

private:
    struct Request;
    // Work posted to the main thread may run after the chooser is gone; it asks this first.
    struct Life {
        std::mutex mutex;
        WindowAccountChooser* chooser = nullptr;
    };

    void show(const std::shared_ptr<Request>& request);
    void settle(const std::shared_ptr<Request>& request, platform::AccountChoice choice);
    static void postToChooser(const std::shared_ptr<Life>& life, std::function<void(WindowAccountChooser&)> work);

    engine::Engine& engine_;
    std::shared_ptr<Life> life_;
};

}  // namespace app
