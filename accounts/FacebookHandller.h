#pragma once
// The sign-in panel's Facebook button: logs in on the device with read permissions,
// exchanges the access token for a user of the authentication service, and leaves for the
// menu as soon as the exchange has started. When the exchange succeeds the global state
// takes the player and, on the first Facebook sign-in on this device, the player's records
// are created under the service's user id.

#include <string>

#include "engine/Component.h"
#include "platform/auth/AuthResult.h"
#include "platform/signin/FacebookLoginResult.h"

namespace platform {
class AuthService;
}
class UIHandller;

class FacebookHandller : public engine::Component {
public:
    /// The screen controller, found on "UIHandler" after each login.
    engine::Handle<UIHandller> uiHandler;
    /// The authentication service, taken when the object is created; null without one.
    platform::AuthService* auth = nullptr;
    /// The token text of the last login; kept in memory only, never logged.
    std::string fbAccessToken;

    /// The Facebook button: log in with "public_profile" and "email".
    void FacebookLogin();
    /// The login has ended (on the main thread).
    void AuthCallback(const platform::FacebookLoginResult& result);
    /// Facebook's set-up has ended (on the main thread).
    void InitCallback();
    /// Facebook's screens cover the game (false) or show it again (true): the game stops
    /// meanwhile.
    void OnHideGame(bool isGameShown);

protected:
    void awake() override;

private:
    void OnCredentialSignInFinished(const platform::AuthResult& result);
};
