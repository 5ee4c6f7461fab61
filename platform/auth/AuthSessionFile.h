#pragma once
// The file that keeps the server sign-in across runs ("<data folder>/auth-session.json"):
// created readable and writable by its owner only, written whole under a temporary name and
// renamed, so a kill leaves the old or the new session and never half of one.

#include <filesystem>
#include <optional>
#include <string>

#include "engine/Log.h"
#include "platform/auth/AuthSession.h"

namespace platform {

class AuthSessionFile {
public:
    explicit AuthSessionFile(std::filesystem::path dataFolder);

    /// The kept session; nullopt when there is none. A damaged file is set aside as
    /// "<name>.damaged" (still owner-only) with a log line that never quotes its content.
    std::optional<AuthSession> load(engine::Log& log) const;
    /// False with `error` set when it could not be written.
    bool save(const AuthSession& session, std::string* error) const;
    /// Forgets the session (a sign-out).
    void remove() const;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace platform
