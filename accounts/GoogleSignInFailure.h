#pragma once
#include "engine/Log.h"
#include "platform/signin/GoogleSignInResult.h"

/// Log why a device Google sign-in failed: its first error, or the request's own message.
inline void logGoogleSignInFailure(engine::Log& log, const platform::GoogleSignInResult& task) {
    if (!task.errors.empty()) {
        log.error("Got Error: {} {}", task.errors.front().statusCode, task.errors.front().message);
    } else {
        log.error("Got Unexpected Exception?!?{}", task.errorMessage);
    }
}
