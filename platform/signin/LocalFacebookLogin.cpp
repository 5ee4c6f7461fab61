/*
 * Turns an account choice into a signed access token and answers graph queries from the account
 * behind it. A login posts the hide notice and asks the chooser; the answer posts a job that finds
 * or creates the account, signs the token, stores both in the core, shows the game again and
 * reports. init has to run first, since a login checks the flag its job sets. Callers and jobs
 * share that flag, the hide callback, the token and the account under the core's mutex.
 */
#include "platform/signin/LocalFacebookLogin.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/ServiceThread.h"
#include "platform/Settings.h"
#include "platform/auth/SignInToken.h"
#include "platform/signin/RandomHex.h"

// Index
//   the core: state shared with answers that come later
//   set-up and login
//   the graph

namespace platform {

// --- the core ---

// Answers that come after the login is gone find no core and are dropped; jobs on the
// thread run before the core is gone.
struct LocalFacebookLogin::Core {
    // The constructor fills the core by position, so the first six members must keep this order.
    std::string appId;
    std::string key;
    std::int64_t lifetimeSeconds;
    LocalAccounts& accounts;
    engine::Log& log;
    Clock clock;

    // Guards the members from initialized to account; those above are not changed after
    // construction.
    mutable std::mutex mutex;
    bool initialized = false;
    HideGame hideGame;
    std::optional<FacebookAccessToken> token;
    std::optional<LocalAccount> account;  // whose token it is

    ServiceThread thread;  // last: its jobs use everything above

    std::int64_t now() const {
        return std::chrono::duration_cast<std::chrono::seconds>(clock().time_since_epoch()).count();
    }
    void showGame(bool shown) const {
        HideGame hide;
        {
            // The callback is copied out and called unlocked, since it may ask isInitialized or
            // isLoggedIn, which take this same non-recursive mutex.
            std::lock_guard lock(mutex);
            hide = hideGame;
        }
        if (hide) hide(shown);
    }
    FacebookLoginResult logIn(const std::vector<std::string>& permissions, const AccountChoice& choice);
    FacebookGraphResult graph(const std::string& path, HttpMethod method) const;
};

// Runs on the login's thread. Each early return leaves the token of an earlier login in place and
// comes before findOrCreate, so a cancelled or failed choice creates no account.
FacebookLoginResult LocalFacebookLogin::Core::logIn(const std::vector<std::string>& permissions,
                                                    const AccountChoice& choice) {
    FacebookLoginResult result;
    if (choice.outcome == AccountChoice::Outcome::Cancelled) {
        result.cancelled = true;
        return result;
    }
    if (choice.outcome == AccountChoice::Outcome::Failed) {
        result.error = choice.error.empty() ? "the login failed" : choice.error;
        return result;
    }
    if (key.empty()) {
        result.error = "no sign-in key on this machine";
        return result;
    }
    if (choice.email.empty()) {
        result.error = "an account needs an e-mail address";
        return result;
    }
    const LocalAccount chosen = accounts.findOrCreate(AuthProvider::Facebook, choice.name, choice.email);
    bool emailGranted = false;
    // Only "email" changes what the token carries; the other permissions are recorded as granted
    // just as they were asked for.
    for (const auto& permission : permissions) emailGranted = emailGranted || permission == "email";

    SignInClaims claims;
    claims.kind = kFacebookAccessToken;
    claims.issuer = kFacebookIssuer;
    claims.audience = appId;
    claims.subject = chosen.id;
    claims.email = emailGranted ? chosen.email : std::string();
    claims.name = chosen.name;
    claims.givenName = chosen.givenName();
    claims.picture = chosen.pictureUrl;
    claims.issuedAt = now();
    // Issued at 1000 with a lifetime of 3600 gives 4600. The same value goes into the signed
    // claims and the token struct, so the expiry can be checked without reading the token text.
    claims.expiresAt = claims.issuedAt + lifetimeSeconds;
    claims.nonce = randomHex(16);
    FacebookAccessToken issued{SignInToken::sign(claims, key), chosen.id, permissions, claims.expiresAt};

    // Token and account change under one lock, so graph cannot pair the permissions of a new token
    // with the former account.
    std::lock_guard lock(mutex);
    token = issued;
    account = chosen;
    result.accessToken = std::move(issued);
    return result;
}

// --- set-up and login ---

LocalFacebookLogin::LocalFacebookLogin(const Settings& settings, LocalAccounts& accounts, AccountChooser& chooser,
                                       engine::Log& log, Clock clock)
    : core_(new Core{settings.facebookAppId, settings.signInTokenKey, settings.signInTokenLifetimeSeconds, accounts,
                     log, std::move(clock)}),
      chooser_(chooser),
      accounts_(accounts) {}

LocalFacebookLogin::~LocalFacebookLogin() = default;

bool LocalFacebookLogin::idle() const { return core_->thread.idle(); }

void LocalFacebookLogin::init(InitDone initDone, HideGame hideGame) {
    Core* core = core_.get();
    // The flag is set on the login's thread, so isInitialized can still be false when init
    // returns. initDone runs after the lock is released and can therefore ask it.
    core->thread.post([core, initDone = std::move(initDone), hideGame = std::move(hideGame)] {
        {
            std::lock_guard lock(core->mutex);
            core->hideGame = hideGame;
            core->initialized = !core->appId.empty();
        }
        if (core->appId.empty()) core->log.warning("facebook: no app id in the settings; the login cannot start");
        if (initDone) initDone();
    });
}

bool LocalFacebookLogin::isInitialized() const {
    std::lock_guard lock(core_->mutex);
    return core_->initialized;
}

void LocalFacebookLogin::activateApp() {
    if (!isInitialized()) {
        core_->log.warning("facebook: the app cannot be activated before the login is initialised");
        return;
    }
    core_->log.info("facebook: app activated");
}

bool LocalFacebookLogin::isLoggedIn() const {
    std::lock_guard lock(core_->mutex);
    // At the second of expiry the token no longer counts: with expiresAt 4600 it is valid at 4599
    // but not at 4600. The clock runs under the lock here, so it must not call back into the
    // login.
    return core_->token && core_->token->expiresAt > core_->now();
}

// An expired token is still returned; isLoggedIn is the call that checks the time.
std::optional<FacebookAccessToken> LocalFacebookLogin::currentAccessToken() const {
    std::lock_guard lock(core_->mutex);
    return core_->token;
}

void LocalFacebookLogin::logInWithReadPermissions(std::vector<std::string> permissions, LoginDone done) {
    Core* core = core_.get();
    if (!isInitialized()) {
        // Posted rather than called here, so done runs on the login's thread in this case too.
        core->thread.post([done = std::move(done)] { done({false, "the login is not initialised", std::nullopt}); });
        return;
    }
    // Posted before the chooser is asked, because the answer may arrive before choose returns and
    // its job shows the game again.
    core->thread.post([core] { core->showGame(false); });
    std::weak_ptr<Core> weak = core_;
    chooser_.choose(AuthProvider::Facebook, accounts_.all(AuthProvider::Facebook),
                    [weak, permissions = std::move(permissions), done = std::move(done)](AccountChoice choice) {
                        auto alive = weak.lock();
                        if (!alive) return;
                        Core* target = alive.get();
                        // alive keeps the core while the job is posted. The job itself gets a
                        // plain pointer: an owning one could be the last, and the thread would
                        // then be destroyed from within its own job.
                        target->thread.post([target, permissions, done, choice = std::move(choice)] {
                            FacebookLoginResult result = target->logIn(permissions, choice);
                            target->showGame(true);
                            done(std::move(result));
                        });
                    });
}

// --- the graph ---

FacebookGraphResult LocalFacebookLogin::Core::graph(const std::string& path, HttpMethod method) const {
    if (method != HttpMethod::Get) return {"only GET requests are answered here", {}};
    std::optional<LocalAccount> who;
    std::vector<std::string> granted;
    {
        std::lock_guard lock(mutex);
        if (token && token->expiresAt > now()) {
            who = account;
            granted = token->permissions;
        }
    }
    if (!who) return {"no valid access token: log in first", {}};

    const auto query = path.find('?');
    // For "/me?fields=id,email" query is 3, so the part before it is "/me" and the list after
    // "fields=" is "id,email". Without a '?' substr takes the whole path, and id and name are
    // answered.
    if (path.substr(0, query) != "/me") return {"unknown graph path", {}};
    std::vector<std::string> fields{"id", "name"};
    if (query != std::string::npos) {
        const std::string parameters = path.substr(query + 1);
        if (!parameters.starts_with("fields=")) return {"unknown graph parameters", {}};
        fields.clear();
        std::istringstream list(parameters.substr(7));
        for (std::string field; std::getline(list, field, ',');) fields.push_back(field);
    }
    // The ordered object keeps the fields in the order asked for. One unknown name fails the whole
    // request, as does an empty one in "id,,name"; an empty list gives an empty object.
    nlohmann::ordered_json answer = nlohmann::ordered_json::object();
    for (const std::string& field : fields) {
        if (field == "id") {
            answer["id"] = who->id;
        } else if (field == "name") {
            answer["name"] = who->name;
        } else if (field == "first_name") {
            answer["first_name"] = who->givenName();
        } else if (field == "email") {
            // Without the permission the field is left out, as the graph does.
            if (std::find(granted.begin(), granted.end(), "email") != granted.end()) answer["email"] = who->email;
        } else {
            return {"unknown field '" + field.substr(0, 40) + "'", {}};
        }
    }
    return {{}, answer.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)};
}

void LocalFacebookLogin::graphRequest(std::string path, HttpMethod method, GraphDone done) {
    Core* core = core_.get();
    core->thread.post(
        [core, path = std::move(path), method, done = std::move(done)] { done(core->graph(path, method)); });
}

}  // namespace platform
