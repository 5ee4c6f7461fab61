#include "screens/LoginInfo.h"

#include "engine/Engine.h"
#include "engine/Preferences.h"

void LoginInfo::awake() {
    auto& prefs = engine().preferences();
    // Exact values only: "True" or "true " is not a sign-in.
    if (prefs.getString("GoogleLogin") == "true") {
        if (FacebookSignIn) FacebookSignIn->pressable = false;
        return;
    }
    if (prefs.getString("FBLogin") == "true") {
        if (GoogleSignIn) GoogleSignIn->pressable = false;
    }
}
