#pragma once
// Google sign-in on this machine: the account chooser names the account, and the sign-in
// answers on its own thread with the account's id and, as configured, an id token signed
// with the installation's sign-in key (for the web client id of the configuration), a
// server auth code, the e-mail address and the profile.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "engine/Log.h"
#include "platform/signin/AccountChooser.h"
#include "platform/signin/GoogleSignIn.h"
#include "platform/signin/LocalAccounts.h"

namespace platform {

struct Settings;

class LocalGoogleSignIn : public GoogleSignIn {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    /// Takes the sign-in key and the token lifetime from the settings now. The accounts, the
    /// chooser and the log must outlive the sign-in. Main thread.
    LocalGoogleSignIn(const Settings& settings, LocalAccounts& accounts, AccountChooser& chooser, engine::Log& log,
                      Clock clock = std::chrono::system_clock::now);
    /// Sign-ins still waiting for the chooser are never answered.
    ~LocalGoogleSignIn() override;

    void configure(const GoogleSignInConfiguration& configuration) override;
    std::optional<GoogleSignInConfiguration> configuration() const override { return configuration_; }
    void signIn(Done done) override;

    /// Whether nothing is being worked on: a sign-in waiting for the chooser does not count,
    /// as it waits for the player. Any thread.
    bool idle() const;
    /// Where the answers come from (the console scripts it).
    AccountChooser& chooser() const { return chooser_; }

private:
    struct Core;
    std::shared_ptr<Core> core_;
    AccountChooser& chooser_;
    LocalAccounts& accounts_;
    engine::Log& log_;
    std::optional<GoogleSignInConfiguration> configuration_;
    bool used_ = false;
};

}  // namespace platform
