/*
 * Turns an account choice into a sign-in result holding the account id and the fields the
 * configuration asks for, with a signed id token if requested. signIn copies the configuration,
 * hands the chooser a callback and returns; the callback posts a job to the core's thread, which
 * builds the result and calls done. configure must come before signIn, and the first sign-in that
 * reaches the chooser fixes the configuration. The configuration and the flag for this have no
 * lock, so both calls belong on one thread.
 */
#include "platform/signin/LocalGoogleSignIn.h"

#include "platform/ServiceThread.h"
#include "platform/Settings.h"
#include "platform/auth/SignInToken.h"
#include "platform/signin/RandomHex.h"

namespace platform {

// What the answers need. Answers that come after the sign-in is gone find no core and are
// dropped; jobs on the thread run before the core is gone.
struct LocalGoogleSignIn::Core {
    std::string key;
    std::int64_t lifetimeSeconds;
    LocalAccounts& accounts;
    Clock clock;
    ServiceThread thread;  // last: its jobs use everything above

    GoogleSignInResult answer(const GoogleSignInConfiguration& configuration, const AccountChoice& choice) const;
};

namespace {

// The text goes into both the error entry and the summary. It is copied first and moved second, as
// a moved-from string may be empty.
GoogleSignInResult failed(int statusCode, std::string message) {
    GoogleSignInResult result;
    result.status = GoogleSignInResult::Status::Failed;
    result.errors.push_back({statusCode, message});
    result.errorMessage = std::move(message);
    return result;
}

}  // namespace

GoogleSignInResult LocalGoogleSignIn::Core::answer(const GoogleSignInConfiguration& configuration,
                                                   const AccountChoice& choice) const {
    if (choice.outcome == AccountChoice::Outcome::Cancelled) return {GoogleSignInResult::Status::Cancelled, {}, {}, {}};
    if (choice.outcome == AccountChoice::Outcome::Failed) {
        return failed(GoogleSignInError::signInFailed, choice.error.empty() ? "the sign-in failed" : choice.error);
    }
    // The key is required even when no id token is requested. Both checks come before
    // findOrCreate, so a sign-in that fails here creates no account.
    if (key.empty()) return failed(GoogleSignInError::developerError, "no sign-in key on this machine");
    if (choice.email.empty()) return failed(GoogleSignInError::signInFailed, "an account needs an e-mail address");

    const LocalAccount account = accounts.findOrCreate(AuthProvider::Google, choice.name, choice.email);
    GoogleSignInResult result;
    result.status = GoogleSignInResult::Status::Succeeded;
    GoogleSignInUser& user = result.user;
    user.userId = account.id;
    if (configuration.requestEmail) user.email = account.email;
    if (configuration.requestProfile) {
        user.displayName = account.name;
        user.givenName = account.givenName();
        user.imageUrl = account.pictureUrl;
    }
    if (configuration.requestAuthCode) user.authCode = randomHex(24);
    if (configuration.requestIdToken) {
        const auto now = std::chrono::duration_cast<std::chrono::seconds>(clock().time_since_epoch()).count();
        SignInClaims claims;
        claims.kind = kGoogleIdToken;
        claims.issuer = kGoogleIssuer;
        claims.audience = configuration.webClientId;
        claims.subject = account.id;
        // The claims copy the user's fields, not the account's, so what was not requested is empty
        // in the token too. The blocks that fill those fields must therefore stay above this one.
        claims.email = user.email;
        claims.name = user.displayName;
        claims.givenName = user.givenName;
        claims.picture = user.imageUrl;
        claims.issuedAt = now;
        claims.expiresAt = now + lifetimeSeconds;
        claims.nonce = randomHex(16);
        user.idToken = SignInToken::sign(claims, key);
    }
    return result;
}

LocalGoogleSignIn::LocalGoogleSignIn(const Settings& settings, LocalAccounts& accounts, AccountChooser& chooser,
                                     engine::Log& log, Clock clock)
    : core_(new Core{settings.signInTokenKey, settings.signInTokenLifetimeSeconds, accounts, std::move(clock), {}}),
      chooser_(chooser),
      accounts_(accounts),
      log_(log) {}

LocalGoogleSignIn::~LocalGoogleSignIn() = default;

bool LocalGoogleSignIn::idle() const { return core_->thread.idle(); }

void LocalGoogleSignIn::configure(const GoogleSignInConfiguration& configuration) {
    // Until used_ is set, a new configuration replaces the old one; afterwards an equal one passes
    // and its assignment changes nothing.
    if (used_ && configuration_ && *configuration_ != configuration) {
        log_.warning("google sign-in: the configuration cannot change once a sign-in has started; the first stays");
        return;
    }
    configuration_ = configuration;
}

void LocalGoogleSignIn::signIn(Done done) {
    if (!configuration_) {
        // used_ stays as it was on this path, so a sign-in made too early does not block a later
        // configure.
        core_->thread.post([done = std::move(done)] {
            done(failed(GoogleSignInError::developerError, "the sign-in was not configured"));
        });
        return;
    }
    used_ = true;
    // The chooser may hold the callback longer than the sign-in lives. A weak pointer lets the
    // callback notice that instead of keeping the core and its thread alive.
    std::weak_ptr<Core> weak = core_;
    chooser_.choose(AuthProvider::Google, accounts_.all(AuthProvider::Google),
                    [weak, configuration = *configuration_, done = std::move(done)](AccountChoice choice) {
                        auto core = weak.lock();
                        if (!core) return;
                        Core* target = core.get();
                        // configuration is the copy made when signIn was called, so the job does
                        // not read the member from this other thread.
                        target->thread.post([target, configuration, done, choice = std::move(choice)] {
                            done(target->answer(configuration, choice));
                        });
                    });
}

}  // namespace platform
