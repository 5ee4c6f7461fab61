#pragma once
// A signing key kept in the keys folder as a private PEM, readable by its owner only. The
// first server to start makes it; every server sharing the folder then signs with the same
// key, so tokens from one are good at all.

#include <filesystem>
#include <optional>
#include <string>

#include "engine/Log.h"
#include "server/auth/TokenKey.h"

namespace server::auth {

class KeyFile {
public:
    /// The key in `file`, made with `make` (mode 0600) when the file is missing. Two
    /// servers starting at once agree on one key: the file appears whole or not at all, and
    /// the loser reads the winner's. A file that is not a key of the kind is set aside as
    /// "<name>.damaged" with a log line and a new key is made (tokens of the old one are no
    /// longer accepted: their holders sign in again). A key readable by others is made owner-only,
    /// with a warning. nullopt with the reason in *error when the folder cannot be written.
    static std::optional<TokenKey> loadOrCreate(const std::filesystem::path& file, KeyAlgorithm algorithm,
                                                engine::Log& log, std::string* error);
};

}  // namespace server::auth
