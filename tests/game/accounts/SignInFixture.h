#pragma once
// What the sign-in tests share: a scene with the real sign-in controllers beside a data
// controller and a screen controller with its sign-in and menu panels; the real embedded
// tree; and this machine's device sign-ins, answered by a scripted account chooser, with the
// local authentication service. Frames wait for the services, as the console's do, so each
// answer is handled in the frame after it came.
//
// Every test ends with a scan of the log: no line may hold a token handed out during it.

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "accounts/FacebookHandller.h"
#include "accounts/FirebaseAuthHandler.h"
#include "accounts/GoogleSignInHandler.h"
#include "data/DataController.h"
#include "engine/Preferences.h"
#include "platform/ServicesScope.h"
#include "platform/Settings.h"
#include "platform/auth/LocalAuthService.h"
#include "platform/signin/LocalAccounts.h"
#include "platform/signin/LocalFacebookLogin.h"
#include "platform/signin/LocalGoogleSignIn.h"
#include "platform/signin/Reachability.h"
#include "platform/signin/ScriptedAccountChooser.h"
#include "screens/UIHandller.h"
#include "state/Globals.h"
#include "support/FrameUntil.h"
#include "support/game/HeadlessWorld.h"

namespace accountstest {

using Json = nlohmann::json;
using platform::AccountChoice;
using platform::AuthProvider;

inline platform::Settings signInSettings() {
    platform::Settings settings;
    settings.signInTokenKey = std::string(64, '5');
    settings.googleWebClientId = "web-client";
    settings.facebookAppId = "fb-app";
    return settings;
}

/// Passes every credential on to `target` and keeps its tokens for the log scan.
class RecordingAuth : public platform::AuthService {
public:
    explicit RecordingAuth(platform::AuthService& real) : target(&real) {}
    void signInWithCredential(platform::AuthCredential credential, Done done) override {
        {
            std::lock_guard lock(mutex);
            seen.push_back(credential.idToken);
            seen.push_back(credential.accessToken);
        }
        target->signInWithCredential(std::move(credential), std::move(done));
    }
    std::optional<platform::AuthUser> currentUser() const override { return target->currentUser(); }
    void signOut() override { target->signOut(); }

    platform::AuthService* target;
    std::mutex mutex;
    std::vector<std::string> seen;
};

class SignInTest : public ::testing::Test, protected testsupport::HeadlessWorld {
protected:
    platform::Settings settings = signInSettings();
    platform::LocalAccounts accounts{folder, log};
    platform::ScriptedAccountChooser chooser;
    platform::LocalGoogleSignIn google{settings, accounts, chooser, log};
    platform::LocalFacebookLogin facebook{settings, accounts, chooser, log};
    platform::LocalAuthService auth{settings, folder, log};
    platform::Reachability reachability{settings};
    RecordingAuth recordingAuth{auth};
    const platform::ServicesScope services{servicesWith({.settings = &settings,
                                                         .auth = &recordingAuth,
                                                         .googleSignIn = &google,
                                                         .facebookLogin = &facebook,
                                                         .reachability = &reachability})};

    SignInTest() : HeadlessWorld("accounts", {.waitForServices = true}) {
        Globals::reset();
        engine.addIdleProbe([this] { return google.idle() && facebook.idle() && auth.idle(); });
        engine.registerScene("SignIn", [](engine::GameObject& root) {
            root.addChild("DataController").addComponent<DataController>();
            auto& canvas = root.addChild("Canvas");
            auto& signIn = canvas.addChild("SignInPanel");
            auto& menu = canvas.addChild("MenuPanel");
            menu.setActive(false);
            auto& ui = root.addChild("UIHandler").addComponent<UIHandller>();
            ui.SignInPanel = &signIn;
            ui.MenuPanel = &menu;
            auto& googleObject = root.addChild("GoogleSignInHandler");
            googleObject.addComponent<FirebaseAuthHandler>();
            googleObject.addComponent<GoogleSignInHandler>().uIHandller = &ui;
            root.addChild("FacebookHandller").addComponent<FacebookHandller>();
        });
    }
    ~SignInTest() override { Globals::reset(); }

    void TearDown() override {
        // Tokens are secrets: none, nor its signature, may be in any log line.
        std::set<std::string> secrets(tokens.begin(), tokens.end());
        secrets.insert(recordingAuth.seen.begin(), recordingAuth.seen.end());
        if (auto* handler = engine.findComponent<GoogleSignInHandler>()) {
            secrets.insert(handler->credential.idToken);
            secrets.insert(handler->credential.accessToken);
        }
        if (auto* handler = engine.findComponent<FirebaseAuthHandler>()) secrets.insert(handler->credential.idToken);
        if (auto* handler = engine.findComponent<FacebookHandller>()) secrets.insert(handler->fbAccessToken);
        if (auto token = facebook.currentAccessToken()) secrets.insert(token->tokenString);
        secrets.insert(settings.signInTokenKey);
        for (const std::string& secret : secrets) {
            if (secret.size() < 16) continue;
            const std::string tail = secret.substr(secret.size() - 16);
            for (const std::string& line : log.lines()) EXPECT_EQ(line.find(tail), std::string::npos) << line;
        }
    }

    void start(const char* scene = "SignIn") {
        engine.loadSceneNow(scene);
        engine.runFrame();
    }
    bool frameUntil(const std::function<bool()>& done) {
        return testsupport::frameUntil(done, [&] {
            store.flush();
            engine.runFrame();
        });
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            store.flush();
            engine.runFrame();
        }
    }
    /// Wait, without frames, until the service has given every answer it owes.
    template <class Service>
    static void waitUntilIdle(const Service& service) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!service.idle() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(service.idle());
    }
    engine::Preferences& prefs() { return engine.preferences(); }
    bool menuShown() { return engine.find("MenuPanel") != nullptr; }
    bool signInShown() { return engine.find("SignInPanel") != nullptr; }

    GoogleSignInHandler& googleHandler() { return *engine.findComponent<GoogleSignInHandler>(); }
    FacebookHandller& facebookHandler() { return *engine.findComponent<FacebookHandller>(); }

    /// The account of this machine that the next answer names.
    platform::LocalAccount account(AuthProvider kind, const std::string& name, const std::string& email) {
        return accounts.findOrCreate(kind, name, email);
    }
    /// Press Google with the chooser answering `choice`, and let the sign-in run its course.
    void googleSignIn(const AccountChoice& choice, int settleFrames = 20) {
        chooser.answer(AuthProvider::Google, choice);
        googleHandler().REQ_GoogleToSignIn();
        frames(settleFrames);
    }
    void facebookSignIn(const AccountChoice& choice, int settleFrames = 20) {
        ASSERT_TRUE(frameUntil([&] { return facebook.isInitialized(); }));
        chooser.answer(AuthProvider::Facebook, choice);
        facebookHandler().FacebookLogin();
        frames(settleFrames);
    }

    /// Extra tokens a test made itself, for the log scan.
    std::vector<std::string> tokens;
};

}  // namespace accountstest
