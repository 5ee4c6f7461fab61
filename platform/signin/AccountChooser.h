#pragma once
// Where this machine's device sign-ins get the player's answer: the window can show the
// accounts of the machine (pick one, create one with a name and an e-mail address, cancel);
// the console and the tests script the answers (ScriptedAccountChooser).

#include <functional>
#include <vector>

#include "platform/auth/AuthProvider.h"
#include "platform/signin/AccountChoice.h"
#include "platform/signin/LocalAccount.h"

namespace platform {

class AccountChooser {
public:
    using Answer = std::function<void(AccountChoice)>;

    virtual ~AccountChooser() = default;
    /// Asks the player for an account of that kind among `known`; `answer` runs exactly once,
    /// on any thread, possibly much later (the player takes their time), possibly before
    /// this returns. Any thread.
    virtual void choose(AuthProvider kind, std::vector<LocalAccount> known, Answer answer) = 0;
};

}  // namespace platform
