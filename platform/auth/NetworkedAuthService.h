#pragma once
// The sign-in service of the game's server. A device sign-in's credential is checked as the
// local service checks it; the account it names (name, e-mail, picture) gets a provider
// token from the server's development identity provider, which stands in for the real
// provider the way this machine's device sign-ins stand in for the real ones; that token is
// exchanged at "<sign-in base>/signIn" for the server's uid, ID token and refresh token.
// The server's uid is the player's id. The session is kept in its own owner-only file
// (AuthSessionFile) and the ID token is refreshed before it expires and whenever the tree
// says it is no longer good. With the server away, the player of the kept session signs in
// again as they were, and the session is renewed once the server answers. No token is ever
// logged.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "engine/Log.h"
#include "platform/ServiceThread.h"
#include "platform/auth/AuthService.h"
#include "platform/auth/AuthSession.h"
#include "platform/auth/AuthSessionFile.h"
#include "platform/auth/SignInClaims.h"
#include "platform/tree/NetworkedTreeAuth.h"
#include "platform/tree/TreeHttp.h"

namespace platform {

struct Settings;

class NetworkedAuthService : public AuthService {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    /// An ID token this close to its expiry is refreshed before it is used.
    static constexpr std::int64_t refreshMarginSeconds = 60;
    /// After a refresh that could not reach the server, the next try waits this long, so that
    /// a server that is away is not asked again for every request of the tree.
    static constexpr std::int64_t refreshRetrySeconds = 5;

    /// `signInBase` is the server's "<serverUrl>/auth/v1", `identityProviderBase` its
    /// "<serverUrl>/dev-idp". Takes the sign-in key and the client ids from the settings now.
    /// The log must outlive the service. Main thread.
    NetworkedAuthService(const Settings& settings, std::string signInBase, std::string identityProviderBase,
                         const std::filesystem::path& dataFolder, engine::Log& log,
                         Clock clock = std::chrono::system_clock::now);
    /// Sign-ins still queued are answered as cancelled.
    ~NetworkedAuthService() override;

    void signInWithCredential(AuthCredential credential, Done done) override;
    std::optional<AuthUser> currentUser() const override;
    void signOut() override;

    /// The ID token for a request, refreshed first when it is about to expire; "" while
    /// nobody is signed in. Blocks on the network: worker threads only.
    std::string idToken();
    /// Exchanges the refresh token for a new ID token now. Worker threads only.
    void refresh();
    /// What the networked tree is given: both hooks call into this service, which must
    /// outlive the tree.
    NetworkedTreeAuth treeAuth();

    /// Whether every sign-in asked for has been answered. Any thread.
    bool idle() const { return thread_.idle(); }
    const std::filesystem::path& file() const { return file_.path(); }

private:
    AuthResult exchange(const AuthCredential& credential);
    /// With the server away (`why`), the kept session's player signs in again as they were when
    /// the credential names the same account; nullopt otherwise.
    std::optional<AuthResult> keptSignIn(AuthProvider provider, const SignInClaims& claims, const std::string& why);
    void refreshHoldingRefreshLock();
    std::int64_t now() const;
    void keep(const AuthSession& session);

    std::string key_;
    std::string googleClientId_;
    std::string facebookAppId_;
    TreeHttp signIn_;
    TreeHttp identityProvider_;
    AuthSessionFile file_;
    engine::Log& log_;
    Clock clock_;

    mutable std::mutex mutex_;  // guards session_ and renewDue_
    std::optional<AuthSession> session_;
    bool renewDue_ = false;    // a sign-in was answered from the kept session: renew at the first chance
    std::mutex refreshMutex_;  // one exchange of the refresh token at a time (each one rotates it)
    std::int64_t nextRefreshTry_ = 0;
    std::atomic<bool> stopping_{false};
    ServiceThread thread_;  // last: its jobs use everything above
};

}  // namespace platform
