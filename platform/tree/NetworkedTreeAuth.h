#pragma once
// What the networked tree needs of the sign-in client: the current ID token for its
// requests, and a way to ask for a new one when the server says the old one is no longer
// good. Both are called on the tree's worker threads.

#include <functional>
#include <string>

namespace platform {

struct NetworkedTreeAuth {
    /// "" while nobody is signed in: requests go without a token.
    std::function<std::string()> idToken;
    /// Gets a new ID token (blocking is fine: this runs on a worker thread).
    std::function<void()> refresh;
};

}  // namespace platform
