/*
 * Signs in to the authentication service with a pair of Google tokens that must already be in the
 * public fields, and reports the outcome only in the log. The request returns at once; its answer
 * arrives later on the main thread, where success leads to SetUserDetails. awake empties both
 * tokens, so they have to be filled after it has run, and start must have run before a sign-in can
 * find the service.
 */
#include "accounts/FirebaseAuthHandler.h"

#include "accounts/OnMainThread.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "platform/Services.h"
#include "platform/auth/AuthService.h"

void FirebaseAuthHandler::awake() {
    googleIdToken.clear();
    googleAccessToken.clear();
}

void FirebaseAuthHandler::start() { auth = platform::services().auth; }

void FirebaseAuthHandler::REQ_FirebaseToSignIn() {
    if (googleIdToken.empty() || googleAccessToken.empty()) {
        engine().log().warning("googleIdToken or googleAccessToken is EMPTY!");
        return;
    }
    if (!auth) {
        engine().log().error("no authentication service: the token sign-in cannot start");
        return;
    }
    credential = platform::googleCredential(googleIdToken, googleAccessToken);
    // The handler is skipped if this component is destroyed before the answer is handled.
    auth->signInWithCredential(credential, onMainThread<platform::AuthResult>(
                                               *this, [](FirebaseAuthHandler& self, platform::AuthResult result) {
                                                   self.OnTokenSignInFinished(result);
                                               }));
}

void FirebaseAuthHandler::OnTokenSignInFinished(const platform::AuthResult& result) {
    if (result.cancelled()) {
        engine().log().warning("The credential sign-in was cancelled.");
        return;
    }
    if (result.failed()) {
        engine().log().error("The credential sign-in failed: {}", result.error);
        return;
    }
    SetUserDetails();
}

void FirebaseAuthHandler::REQ_SignOut() {
    if (auth) auth->signOut();
}

void FirebaseAuthHandler::SetUserDetails() {
    // Asks the service for its current user instead of using the sign-in result, so it also works
    // without a preceding sign-in; a missing service counts as no user.
    const auto user = auth ? auth->currentUser() : std::nullopt;
    if (!user) {
        engine().log().info("No User Exists!");
        return;
    }
    // A diagnostic only: the Google sign-in is what sets the player.
    engine().log().info("The authentication service has {} ({}) signed in", engine::quote(user->displayName),
                        engine::quote(user->userId));
}
