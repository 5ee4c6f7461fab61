#pragma once
// An account chooser that answers from a script: each answer given for a kind goes to the
// sign-in of that kind that is waiting for one, or, when none is, to the next that asks.
// Sign-ins with no answer yet wait, as they would for a player.

#include <cstddef>
#include <deque>
#include <mutex>

#include "platform/signin/AccountChooser.h"

namespace platform {

class ScriptedAccountChooser : public AccountChooser {
public:
    void choose(AuthProvider kind, std::vector<LocalAccount> known, Answer answer) override;

    /// Answers the waiting sign-in of that kind, or keeps the answer for the next one; true
    /// when a waiting sign-in took it. The answer runs on the calling thread. Any thread.
    bool answer(AuthProvider kind, AccountChoice choice);
    /// How many sign-ins of that kind wait for an answer. Any thread.
    std::size_t waiting(AuthProvider kind) const;

private:
    struct Lane {
        std::deque<AccountChoice> answers;
        std::deque<Answer> waiting;
    };
    Lane& lane(AuthProvider kind) { return kind == AuthProvider::Google ? google_ : facebook_; }

    mutable std::mutex mutex_;
    Lane google_;
    Lane facebook_;
};

}  // namespace platform
