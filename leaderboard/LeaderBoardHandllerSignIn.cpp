// The leaderboard panel's own sign-in controls. They sign in on the device only: no
// authentication service, no global state, no player records. An anonymous player's name
// and e-mail address are written beside their leaderboard entry.

#include "accounts/GoogleSignInFailure.h"
#include "accounts/OnMainThread.h"
#include "engine/Engine.h"
#include "engine/Preferences.h"
#include "leaderboard/LeaderBoardHandller.h"
#include "platform/Services.h"
#include "platform/Settings.h"
#include "platform/signin/FacebookLogin.h"
#include "platform/signin/GoogleSignIn.h"
#include "platform/signin/Reachability.h"
#include "platform/tree/TreeDatabase.h"
#include "state/Globals.h"

namespace {

bool reachable() {
    const platform::Reachability* reachability = platform::services().reachability;
    return reachability && reachability->isReachable();
}

}  // namespace

void LeaderBoardHandller::awake() {
    // The tree client was given its address when the services were set up.
    if (platform::TreeDatabase* tree = platform::services().tree) {
        playerDbRef = tree->reference("Leaderboards");
    } else {
        engine().log().warning("no tree database: an anonymous player's details stay on this device");
    }
    // The device sign-in takes no other configuration once used: the sign-in panel's own.
    const platform::Settings* settings = platform::services().settings;
    configuration = {settings ? settings->googleWebClientId : std::string(), true, true, true, true, false};
    x();
}

void LeaderBoardHandller::x() { ContinueWithUserDetails(Globals::logedInUsername, Globals::logedInUserid); }

void LeaderBoardHandller::ContinueWithUserDetails(const std::string& playername, const std::string& email) {
    engine::Preferences& prefs = engine().preferences();
    if (prefs.getString("PLAYERTYPE") == "ANONY" && playerDbRef.valid()) {
        // An empty or unusable id is refused by the tree with a log line.
        const platform::TreeRef entry = playerDbRef.child("LeaderBoard").child(prefs.getString("USERID"));
        entry.child("Name").setValue(playername);
        entry.child("Email").setValue(email);
    }
    prefs.setString("CONTINUED", "YES");
}

void LeaderBoardHandller::ContinueWithGoogle() {
    if (!reachable()) {
        engine().log().info("No Internet");
        return;
    }
    platform::GoogleSignIn* google = platform::services().googleSignIn;
    if (!google) {
        engine().log().error("no Google sign-in on this device");
        return;
    }
    google->configure(configuration);
    platform::GoogleSignInConfiguration installed = google->configuration().value_or(configuration);
    installed.useGameSignIn = false;
    installed.requestIdToken = true;
    google->configure(installed);
    google->signIn(onMainThread<platform::GoogleSignInResult>(
        *this,
        [](LeaderBoardHandller& self, platform::GoogleSignInResult task) { self.OnAuthenticationFinished(task); }));
}

void LeaderBoardHandller::OnAuthenticationFinished(const platform::GoogleSignInResult& task) {
    engine::Log& log = engine().log();
    if (task.failed()) {
        logGoogleSignInFailure(log, task);
        return;
    }
    if (task.cancelled()) {
        log.info("Canceled");
        return;
    }
    log.info("Welcome: {}!", task.user.userId);
    ContinueWithUserDetails(task.user.displayName, task.user.email);
}

void LeaderBoardHandller::ContinueWithFacebook() {
    if (!reachable()) return;
    platform::FacebookLogin* facebook = platform::services().facebookLogin;
    if (!facebook) {
        engine().log().error("no Facebook login on this device");
        return;
    }
    if (facebook->isLoggedIn()) {
        engine().log().info("Already Logged in");
        return;
    }
    facebook->logInWithReadPermissions({"public_profile", "email"},
                                       onMainThread<platform::FacebookLoginResult>(
                                           *this, [](LeaderBoardHandller& self, platform::FacebookLoginResult result) {
                                               self.LoginCallBack(result);
                                           }));
}

void LeaderBoardHandller::LoginCallBack(const platform::FacebookLoginResult& result) {
    if (!result.error.empty()) return;
    platform::FacebookLogin* facebook = platform::services().facebookLogin;
    if (!facebook) return;
    facebook->graphRequest("/me?fields=id,name,email", platform::HttpMethod::Get,
                           onMainThread<platform::FacebookGraphResult>(
                               *this, [](LeaderBoardHandller& self, platform::FacebookGraphResult answer) {
                                   self.GetUserDetails(answer);
                               }));
}

void LeaderBoardHandller::GetUserDetails(const platform::FacebookGraphResult& result) {
    // The player's id, name and e-mail come back; nothing on this screen uses them yet.
    if (!result.error.empty()) engine().log().warning("{}", result.error);
}
