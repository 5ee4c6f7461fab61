#pragma once
// Beside the Google sign-in on the sign-in object: holds the authentication service and
// offers a sign-in with tokens handed over by a control, and a sign-out. Neither touches the
// global state, the preferences or the panels.

#include <string>

#include "engine/Component.h"
#include "platform/auth/AuthCredential.h"
#include "platform/auth/AuthResult.h"

namespace platform {
class AuthService;
}

class FirebaseAuthHandler : public engine::Component {
public:
    /// The authentication service, taken when the object starts; null without one.
    platform::AuthService* auth = nullptr;
    /// The credential of the last token sign-in; kept in memory only.
    platform::AuthCredential credential;
    std::string googleIdToken;
    std::string googleAccessToken;

    /// Sign in with googleIdToken and googleAccessToken; both must be set.
    void REQ_FirebaseToSignIn();
    /// Sign the current user out of the authentication service; preferences and the global
    /// state stay as they are.
    void REQ_SignOut();
    /// Read the current user's details, or log that there is none.
    void SetUserDetails();

protected:
    void awake() override;
    void start() override;

private:
    void OnTokenSignInFinished(const platform::AuthResult& result);
};
