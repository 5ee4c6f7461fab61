/*
 * Pairs questions with scripted answers, whichever comes first, in a separate first-in, first-out
 * lane for each kind. A lane never holds both answers and waiting sign-ins, because each side
 * queues only when the other side's queue is empty. One mutex guards both lanes, and callbacks run
 * after it is released.
 */
#include "platform/signin/ScriptedAccountChooser.h"

namespace platform {

void ScriptedAccountChooser::choose(AuthProvider kind, std::vector<LocalAccount> /*known*/, Answer answer) {
    AccountChoice choice;
    {
        std::lock_guard lock(mutex_);
        Lane& queue = lane(kind);
        if (queue.answers.empty()) {
            queue.waiting.push_back(std::move(answer));
            return;
        }
        choice = std::move(queue.answers.front());
        queue.answers.pop_front();
    }
    answer(std::move(choice));  // outside the lock: the answer may ask again
}

bool ScriptedAccountChooser::answer(AuthProvider kind, AccountChoice choice) {
    Answer waiting;
    {
        std::lock_guard lock(mutex_);
        Lane& queue = lane(kind);
        if (queue.waiting.empty()) {
            queue.answers.push_back(std::move(choice));
            return false;
        }
        waiting = std::move(queue.waiting.front());
        queue.waiting.pop_front();
    }
    waiting(std::move(choice));
    return true;
}

std::size_t ScriptedAccountChooser::waiting(AuthProvider kind) const {
    std::lock_guard lock(mutex_);
    // Picks the lane by hand because lane() is not const.
    return (kind == AuthProvider::Google ? google_ : facebook_).waiting.size();
}

}  // namespace platform
