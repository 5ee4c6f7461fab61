#pragma once
#include <string>
#include <vector>

#include "platform/signin/GoogleSignInError.h"
#include "platform/signin/GoogleSignInUser.h"

namespace platform {

/// How a Google sign-in on the device ended.
struct GoogleSignInResult {
    enum class Status { Succeeded, Cancelled, Failed };
    Status status = Status::Failed;
    /// Failed: the errors, first the one that matters; may be empty.
    std::vector<GoogleSignInError> errors;
    /// Failed: a summary for when there are no errors.
    std::string errorMessage;
    /// Succeeded: the account.
    GoogleSignInUser user;

    bool succeeded() const { return status == Status::Succeeded; }
    bool cancelled() const { return status == Status::Cancelled; }
    bool failed() const { return status == Status::Failed; }
};

}  // namespace platform
