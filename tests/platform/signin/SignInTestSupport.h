#pragma once
// What the device sign-in tests share: settings with a key, a clock the test moves, the
// accounts of a fresh data folder, a scripted chooser and the authentication service that
// must accept what the sign-ins hand out.

#include <chrono>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "engine/Log.h"
#include "platform/Settings.h"
#include "platform/auth/LocalAuthService.h"
#include "platform/signin/LocalAccounts.h"
#include "platform/signin/ScriptedAccountChooser.h"
#include "support/TempFolder.h"
#include "tests/platform/auth/AwaitAnswer.h"

namespace platform_test {

using Clock = std::chrono::system_clock;

class SignInTest : public ::testing::Test {
protected:
    static platform::Settings testSettings() {
        platform::Settings settings;
        settings.signInTokenKey = std::string(64, 'c');
        settings.signInTokenLifetimeSeconds = 600;
        settings.googleWebClientId = "web-client";
        settings.facebookAppId = "fb-app";
        return settings;
    }
    platform::LocalAuthService::Clock clock() {
        return [this] { return now; };
    }

    testsupport::TempFolder folder{"signin"};
    platform::Settings settings = testSettings();
    Clock::time_point now = Clock::time_point(std::chrono::seconds(1'800'000'000));
    engine::Log log;
    platform::LocalAccounts accounts{folder, log};
    platform::ScriptedAccountChooser chooser;
    platform::LocalAuthService auth{settings, folder, log, clock()};
};

}  // namespace platform_test
