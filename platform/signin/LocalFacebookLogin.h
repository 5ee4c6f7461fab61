#pragma once
// Facebook login on this machine: the account chooser names the account, and the login
// answers on its own thread with an access token signed with the installation's sign-in key
// for the configured app id. While the chooser is up the game is reported hidden. The graph
// answers "/me" with the fields asked for, as the logged-in account.

#include <chrono>
#include <functional>
#include <memory>

#include "engine/Log.h"
#include "platform/signin/AccountChooser.h"
#include "platform/signin/FacebookLogin.h"
#include "platform/signin/LocalAccounts.h"

namespace platform {

struct Settings;

class LocalFacebookLogin : public FacebookLogin {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    /// Takes the app id, the sign-in key and the token lifetime from the settings now. The
    /// accounts, the chooser and the log must outlive the login. Main thread.
    LocalFacebookLogin(const Settings& settings, LocalAccounts& accounts, AccountChooser& chooser, engine::Log& log,
                       Clock clock = std::chrono::system_clock::now);
    /// Logins still waiting for the chooser are never answered.
    ~LocalFacebookLogin() override;

    void init(InitDone initDone, HideGame hideGame) override;
    bool isInitialized() const override;
    void activateApp() override;
    bool isLoggedIn() const override;
    void logInWithReadPermissions(std::vector<std::string> permissions, LoginDone done) override;
    std::optional<FacebookAccessToken> currentAccessToken() const override;
    void graphRequest(std::string path, HttpMethod method, GraphDone done) override;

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
};

}  // namespace platform
