#pragma once
// Google sign-in on the device. The game reaches it through platform::services().googleSignIn.

#include <functional>
#include <optional>

#include "platform/signin/GoogleSignInConfiguration.h"
#include "platform/signin/GoogleSignInResult.h"

namespace platform {

class GoogleSignIn {
public:
    using Done = std::function<void(GoogleSignInResult)>;

    virtual ~GoogleSignIn() = default;

    /// Installs what the sign-in asks for. Once a sign-in has started the configuration can
    /// no longer change: installing the same one again is fine, another is refused with a
    /// log line. Main thread.
    virtual void configure(const GoogleSignInConfiguration& configuration) = 0;
    /// The installed configuration; nullopt before the first configure. Main thread.
    virtual std::optional<GoogleSignInConfiguration> configuration() const = 0;
    /// Shows the sign-in to the player. Returns at once; `done` runs once, on a thread of the
    /// sign-in (not the main thread). Main thread.
    virtual void signIn(Done done) = 0;
};

}  // namespace platform
