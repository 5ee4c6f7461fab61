#pragma once
// Facebook login on the device. The game reaches it through platform::services().facebookLogin.
// Every callback runs on a thread of the login (not the main thread): post from there before
// touching the screen, the global state, the time scale or the preferences.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/signin/FacebookAccessToken.h"
#include "platform/signin/FacebookGraphResult.h"
#include "platform/signin/FacebookLoginResult.h"

namespace platform {

enum class HttpMethod { Get, Post, Delete };

class FacebookLogin {
public:
    using InitDone = std::function<void()>;
    /// Called with false when the login's screens cover the game, true when it shows again.
    using HideGame = std::function<void(bool isGameShown)>;
    using LoginDone = std::function<void(FacebookLoginResult)>;
    using GraphDone = std::function<void(FacebookGraphResult)>;

    virtual ~FacebookLogin() = default;

    /// Starts the login's set-up; `initDone` runs once when it has ended, well or not (ask
    /// isInitialized). `hideGame` is kept for every later login. Main thread.
    virtual void init(InitDone initDone, HideGame hideGame) = 0;
    /// Any thread.
    virtual bool isInitialized() const = 0;
    /// Tells the login that the game has started. Main thread.
    virtual void activateApp() = 0;
    /// Whether there is an access token that has not expired. Any thread.
    virtual bool isLoggedIn() const = 0;
    /// Shows the login, asking for the read permissions in order. Main thread.
    virtual void logInWithReadPermissions(std::vector<std::string> permissions, LoginDone done) = 0;
    /// The token of the last login; nullopt before one. Any thread.
    virtual std::optional<FacebookAccessToken> currentAccessToken() const = 0;
    /// Asks the graph for `path` ("/me?fields=id,name,email") as the logged-in player. Main thread.
    virtual void graphRequest(std::string path, HttpMethod method, GraphDone done) = 0;
};

}  // namespace platform
