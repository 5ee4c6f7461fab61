#pragma once
// The sign-in panel's Google button: signs in on the device, exchanges the result for a user
// of the authentication service, fills the global state with the player, creates the
// player's records on the first Google sign-in on this device, and leaves the sign-in panel
// for the menu. A failure or a cancellation at either step is logged and changes nothing;
// the player stays on the panel and may press again.

#include <string>

#include "engine/Component.h"
#include "platform/auth/AuthCredential.h"
#include "platform/auth/AuthResult.h"
#include "platform/signin/GoogleSignInConfiguration.h"
#include "platform/signin/GoogleSignInResult.h"

class FirebaseAuthHandler;
class UIHandller;

class GoogleSignInHandler : public engine::Component {
public:
    std::string webClientId;
    platform::GoogleSignInConfiguration configuration;
    engine::Handle<FirebaseAuthHandler> firebaseAuthHandlerRef;
    /// The credential of the last sign-in; kept in memory only.
    platform::AuthCredential credential;
    /// Owner of SignInPanel and MenuPanel (set in the scene).
    engine::Handle<UIHandller> uIHandller;

    /// The Google button: start the sign-in on the device.
    void REQ_GoogleToSignIn();
    /// The device sign-in has ended (on the main thread).
    void OnAuthenticationFinished(const platform::GoogleSignInResult& task);
    void GoogleSignInSignOut() {}

protected:
    void awake() override;

private:
    void OnCredentialSignInFinished(const platform::AuthResult& result, const platform::GoogleSignInUser& account);
};
