#pragma once
#include <string>

#include "platform/auth/AuthUser.h"

namespace platform {

/// How a sign-in with a credential ended.
struct AuthResult {
    enum class Status { Succeeded, Cancelled, Failed };
    Status status = Status::Failed;
    /// Failed: why, for the log. Never holds a token.
    std::string error;
    /// Succeeded: the signed-in user.
    AuthUser user;

    bool succeeded() const { return status == Status::Succeeded; }
    bool cancelled() const { return status == Status::Cancelled; }
    bool failed() const { return status == Status::Failed; }
};

}  // namespace platform
