#pragma once
// The outside services the game's controllers reach, set up once by the app (or a test)
// before any scene loads. A controller never knows which implementation it talks to.
// A missing service (null) is logged by its user and the feature does nothing.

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
};

/// The services of this process. Main thread only.
Services& services();

}  // namespace platform
