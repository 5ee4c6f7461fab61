#include "accounts/GoogleSignInHandler.h"

#include "accounts/FirebaseAuthHandler.h"
#include "accounts/GoogleSignInFailure.h"
#include "accounts/OnMainThread.h"
#include "data/DataController.h"
#include "engine/Engine.h"
#include "engine/Preferences.h"
#include "platform/Services.h"
#include "platform/Settings.h"
#include "platform/auth/AuthService.h"
#include "platform/signin/GoogleSignIn.h"
#include "screens/UIHandller.h"
#include "state/Globals.h"

void GoogleSignInHandler::awake() {
    const platform::Settings* settings = platform::services().settings;
    webClientId = settings ? settings->googleWebClientId : std::string();
    configuration = {webClientId,
                     /*requestIdToken*/ true,
                     /*requestAuthCode*/ true,
                     /*requestEmail*/ true,
                     /*requestProfile*/ true,
                     /*useGameSignIn*/ false};
    firebaseAuthHandlerRef = gameObject().getComponent<FirebaseAuthHandler>();
}

void GoogleSignInHandler::REQ_GoogleToSignIn() {
    platform::GoogleSignIn* google = platform::services().googleSignIn;
    if (!google) {
        engine().log().error("no Google sign-in on this device");
        return;
    }
    google->configure(configuration);
    google->signIn(onMainThread<platform::GoogleSignInResult>(
        *this,
        [](GoogleSignInHandler& self, platform::GoogleSignInResult task) { self.OnAuthenticationFinished(task); }));
}

void GoogleSignInHandler::OnAuthenticationFinished(const platform::GoogleSignInResult& task) {
    engine::Log& log = engine().log();
    if (task.failed()) {
        logGoogleSignInFailure(log, task);
        return;
    }
    if (task.cancelled()) {
        log.info("Sign-In Canceled by user!");
        return;
    }
    platform::AuthService* auth = platform::services().auth;
    if (!auth) {
        log.error("no authentication service: the Google sign-in cannot be completed");
        return;
    }
    // The server auth code stands in the place of the access token.
    credential = platform::googleCredential(task.user.idToken, task.user.authCode);
    auth->signInWithCredential(
        credential, onMainThread<platform::AuthResult>(
                        *this, [account = task.user](GoogleSignInHandler& self, platform::AuthResult result) {
                            self.OnCredentialSignInFinished(result, account);
                        }));
}

void GoogleSignInHandler::OnCredentialSignInFinished(const platform::AuthResult& result,
                                                     const platform::GoogleSignInUser& account) {
    engine::Log& log = engine().log();
    if (result.cancelled()) {
        log.warning("The credential sign-in was cancelled.");
        return;
    }
    if (result.failed()) {
        log.error("The credential sign-in failed: {}", result.error);
        return;
    }

    // The player's key in the tree is the Google account's id, not the service's, unless the
    // service keys the player's data itself (a shared server lets a player write only under
    // the uid it gave them).
    const std::string playerId = result.user.playerId.empty() ? account.userId : result.user.playerId;
    Globals::id = playerId;
    Globals::logedInUserid = account.email;
    Globals::logedInUsername = account.displayName;
    Globals::logedInUserPicture = account.imageUrl;
    Globals::isLogedIn = true;

    // A Google player new to this device gets records (the creation only adds what is
    // missing, so a player known elsewhere keeps theirs); the one it knows loads theirs, so
    // that what they own (a boost bought in an earlier run) holds from the first board on.
    engine::Preferences& prefs = engine().preferences();
    engine::GameObject* holder = engine().find("DataController");
    DataController* data = holder ? holder->getComponent<DataController>() : nullptr;
    if (!prefs.hasKey("USERID") || prefs.getString("USERID") != playerId) {
        prefs.setString("USERID", playerId);
        prefs.setString("GoogleLogin", "true");
        if (data) {
            data->writeNewUser(playerId, account.email, account.givenName, 0, 0, account.imageUrl);
        } else {
            log.error("no DataController in the scene: the new player's records were not created");
        }
    } else if (data) {
        data->GetPlayerInfo();
    }

    if (!uIHandller) {
        log.error("the Google sign-in has no screen controller: the menu cannot be shown");
        return;
    }
    if (uIHandller->SignInPanel) uIHandller->SignInPanel->setActive(false);
    if (uIHandller->MenuPanel) uIHandller->MenuPanel->setActive(true);
}
