#pragma once
// The outside services the game's controllers reach, installed by the app (or a test) with
// a ServicesScope before any scene loads. A controller never knows which implementation it
// talks to. A missing service (null) is logged by its user and the feature does nothing.

namespace platform {

struct Settings;
class BannerAdService;
class FileStores;
class TreeDatabase;
class ShareSheet;
class NotificationScheduler;
class AuthService;
class GoogleSignIn;
class FacebookLogin;
class Reachability;
class Speech;

struct Services {
    const Settings* settings = nullptr;
    BannerAdService* ads = nullptr;
    FileStores* fileStores = nullptr;
    TreeDatabase* tree = nullptr;
    ShareSheet* share = nullptr;
    NotificationScheduler* notifications = nullptr;
    AuthService* auth = nullptr;
    GoogleSignIn* googleSignIn = nullptr;
    FacebookLogin* facebookLogin = nullptr;
    const Reachability* reachability = nullptr;
    Speech* speech = nullptr;  ///< the spoken game's voice
};

/// The services of the innermost live ServicesScope (all null when none is). Main thread only.
const Services& services();

}  // namespace platform
