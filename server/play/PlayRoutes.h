#pragma once
// The web app's page at /play/: the files scripts/build-web.sh laid out in one folder, served
// so that the page, the tree, the sign-in and the pictures share one origin. Each answer is
// isolated across origins (the game's threads need shared memory), asks the browser to check
// back before reusing it (the names carry no version; the service worker keeps the offline
// copy), and comes gzip-compressed from the file's .gz twin when the browser takes gzip.

#include <filesystem>
#include <optional>

#include "server/http/HttpTypes.h"

namespace engine {
class Log;
}

namespace server::play {

class PlayRoutes {
public:
    PlayRoutes(std::filesystem::path folder, engine::Log& log);

    /// The answer to a GET or HEAD under /play (nullopt for any other path).
    std::optional<http::Response> handle(const http::Request& request) const;

private:
    std::filesystem::path folder_;
    engine::Log& log_;
};

}  // namespace server::play
