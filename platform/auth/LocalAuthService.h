#pragma once
// The authentication service of this machine. It accepts only tokens that this machine's
// device sign-ins signed with the installation's sign-in key: the signature, the kind, the
// issuer, the client id and the expiry are checked before a user comes back, and a refusal
// is logged with its reason (never with the token). A user's id is derived from the kind and
// the account's id, so an account keeps its id across sign-ins and installations. The users
// and the current user are kept in "<data folder>/auth-users.json".

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Log.h"
#include "platform/ServiceThread.h"
#include "platform/auth/AuthService.h"

namespace platform {

struct Settings;

class LocalAuthService : public AuthService {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    /// Takes the sign-in key and the client ids from the settings now; the log must outlive
    /// the service; `clock` decides expiry (tests pass their own). Main thread.
    LocalAuthService(const Settings& settings, std::filesystem::path dataFolder, engine::Log& log,
                     Clock clock = std::chrono::system_clock::now);
    /// Sign-ins still queued are answered as cancelled.
    ~LocalAuthService() override;

    void signInWithCredential(AuthCredential credential, Done done) override;
    std::optional<AuthUser> currentUser() const override;
    void signOut() override;

    /// The service's user id of an account of that kind. Any thread.
    static std::string userIdFor(AuthProvider provider, std::string_view accountId);
    /// Whether every sign-in asked for has been answered. Any thread.
    bool idle() const { return thread_.idle(); }
    /// The file the users are kept in.
    const std::filesystem::path& file() const { return file_; }

private:
    AuthResult check(const AuthCredential& credential) const;
    void remember(const AuthUser& user);
    void load();
    void saveLater();
    void save();

    std::string key_;
    std::string googleClientId_;
    std::string facebookAppId_;
    std::filesystem::path file_;
    engine::Log& log_;
    Clock clock_;

    mutable std::mutex mutex_;
    std::map<std::string, AuthUser> users_;  // by user id
    std::optional<std::string> current_;     // a user id
    std::atomic<bool> stopping_{false};
    ServiceThread thread_;  // last: its jobs use everything above
};

}  // namespace platform
