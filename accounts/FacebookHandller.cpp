/*
 * Takes a Facebook login from the button press to a signed-in player through a chain of callbacks:
 * set-up, device login, token exchange, then the player's records. Each answer comes back through
 * onMainThread, so the handlers run on the main thread and are dropped once this component is
 * gone. awake has to run before a login, because it fetches the auth pointer that AuthCallback
 * uses. Globals and the preferences change only in OnCredentialSignInFinished, after a successful
 * exchange.
 */
#include "accounts/FacebookHandller.h"

#include "accounts/OnMainThread.h"
#include "data/DataController.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Preferences.h"
#include "platform/Services.h"
#include "platform/auth/AuthService.h"
#include "platform/signin/FacebookLogin.h"
#include "screens/UIHandller.h"
#include "state/Globals.h"

void FacebookHandller::awake() {
    auth = platform::services().auth;
    platform::FacebookLogin* facebook = platform::services().facebookLogin;
    if (!facebook) {
        engine().log().error("no Facebook login on this device");
        return;
    }
    // The login service outlives this component, so set-up may already be done when a new one
    // awakes; then only the activation is repeated.
    if (facebook->isInitialized()) {
        facebook->activateApp();
        return;
    }
    facebook->init(onMainThread<>(*this, [](FacebookHandller& self) { self.InitCallback(); }),
                   onMainThread<bool>(*this, [](FacebookHandller& self, bool shown) { self.OnHideGame(shown); }));
}

void FacebookHandller::InitCallback() {
    platform::FacebookLogin* facebook = platform::services().facebookLogin;
    // The set-up callback carries no result, so success is read back from the service itself.
    if (facebook && facebook->isInitialized()) {
        facebook->activateApp();
    } else {
        engine().log().error("Facebook could not be initialised");
    }
}

// A scale of 0 stops scaled game time while the game is covered; coming back sets exactly 1,
// whatever the scale was before.
void FacebookHandller::OnHideGame(bool isGameShown) { engine().setTimeScale(isGameShown ? 1.0f : 0.0f); }

void FacebookHandller::FacebookLogin() {
    platform::FacebookLogin* facebook = platform::services().facebookLogin;
    if (!facebook) {
        engine().log().error("no Facebook login on this device");
        return;
    }
    facebook->logInWithReadPermissions(
        {"public_profile", "email"},
        onMainThread<platform::FacebookLoginResult>(
            *this, [](FacebookHandller& self, platform::FacebookLoginResult result) { self.AuthCallback(result); }));
}

void FacebookHandller::AuthCallback(const platform::FacebookLoginResult& /*result*/) {
    // Whether the player is logged in decides; the result itself says nothing more.
    platform::FacebookLogin* facebook = platform::services().facebookLogin;
    // The token is empty when there is no service, nobody is logged in, or the login holds no
    // token; all three end here with the panels and fbAccessToken unchanged.
    const auto token = facebook && facebook->isLoggedIn() ? facebook->currentAccessToken() : std::nullopt;
    if (!token) {
        engine().log().info("User cancelled login");
        return;
    }

    if (auth) {
        // The answer is queued for the main thread, so the rest of this method runs before
        // OnCredentialSignInFinished even if the service answers at once.
        auth->signInWithCredential(
            platform::facebookCredential(token->tokenString),
            onMainThread<platform::AuthResult>(*this, [](FacebookHandller& self, platform::AuthResult result) {
                self.OnCredentialSignInFinished(result);
            }));
    } else {
        engine().log().error("no authentication service: the Facebook sign-in cannot be completed");
    }

    // The menu comes at once; the player is set when the exchange succeeds.
    engine::GameObject* screen = engine().find("UIHandler");
    uiHandler = screen ? screen->getComponent<UIHandller>() : nullptr;
    fbAccessToken = token->tokenString;
    if (!uiHandler) {
        engine().log().error("no UIHandler in the scene: the menu cannot be shown");
        return;
    }
    // Each panel is checked separately, so a scene lacking one still switches the other.
    if (uiHandler->SignInPanel) uiHandler->SignInPanel->setActive(false);
    if (uiHandler->MenuPanel) uiHandler->MenuPanel->setActive(true);
}

void FacebookHandller::OnCredentialSignInFinished(const platform::AuthResult& result) {
    engine::Log& log = engine().log();
    if (result.cancelled()) {
        log.error("The credential sign-in was cancelled.");
        return;
    }
    if (result.failed()) {
        log.error("The credential sign-in failed: {}", result.error);
        return;
    }
    const platform::AuthUser& user = result.user;
    log.info("User signed in successfully: {} ({})", engine::quote(user.displayName), engine::quote(user.userId));

    // This field takes the email; the service's user id, which keys the records, goes to
    // Globals::id.
    Globals::logedInUserid = user.email;
    Globals::logedInUsername = user.displayName;
    Globals::logedInUserPicture = user.photoUrl;
    Globals::isLogedIn = true;
    Globals::id = user.userId;

    // A Facebook player new to this device gets records, whatever account it had before (the
    // creation only adds what is missing).
    engine::Preferences& prefs = engine().preferences();
    engine::GameObject* holder = engine().find("DataController");
    DataController* data = holder ? holder->getComponent<DataController>() : nullptr;
    // Only the latest Facebook id is remembered: after players A, B and A again, the third sign-in
    // compares A with the stored B and takes the creation path.
    if (prefs.hasKey("FbUSERID") && prefs.getString("FbUSERID") == user.userId) {
        // A known player: load the records, so that what they own holds from the first board.
        if (data) data->GetPlayerInfo();
        return;
    }
    prefs.setString("FbUSERID", user.userId);
    prefs.setString("FBLogin", "true");
    if (data) {
        data->writeNewUser(user.userId, user.email, user.displayName, 0, 0, user.photoUrl);
    } else {
        log.error("no DataController in the scene: the new player's records were not created");
    }
}
