#pragma once
#include <string>

namespace platform {

/// The player's answer to a device sign-in: an account (picked, or created with a name and
/// an e-mail address), cancelled, or a failure of the sign-in itself.
struct AccountChoice {
    enum class Outcome { Account, Cancelled, Failed };
    Outcome outcome = Outcome::Cancelled;
    std::string name;
    std::string email;
    /// Failed: what went wrong.
    std::string error;

    static AccountChoice account(std::string name, std::string email) {
        return {Outcome::Account, std::move(name), std::move(email), {}};
    }
    static AccountChoice cancelled() { return {Outcome::Cancelled, {}, {}, {}}; }
    static AccountChoice failed(std::string error) { return {Outcome::Failed, {}, {}, std::move(error)}; }
};

}  // namespace platform
