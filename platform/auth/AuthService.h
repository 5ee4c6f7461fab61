#pragma once
// The hosted authentication service: it accepts a credential from a device sign-in and
// answers with a user of its own. The game reaches it through platform::services().auth.

#include <functional>
#include <optional>

#include "platform/auth/AuthCredential.h"
#include "platform/auth/AuthResult.h"
#include "platform/auth/AuthUser.h"

namespace platform {

class AuthService {
public:
    using Done = std::function<void(AuthResult)>;

    virtual ~AuthService() = default;

    /// Checks the credential and signs its user in. Returns at once; `done` runs once, on a
    /// thread of the service (not the main thread): post from there before touching the
    /// screen, the global state or the preferences. Any thread.
    virtual void signInWithCredential(AuthCredential credential, Done done) = 0;
    /// The user signed in last, kept across runs until signOut; nullopt when none. Any thread.
    virtual std::optional<AuthUser> currentUser() const = 0;
    /// Forgets the current user. Any thread.
    virtual void signOut() = 0;
};

}  // namespace platform
