#pragma once
// How a server runs: from the command line, or a JSON settings file whose keys are the
// long options' names in camelCase ("port", "postgres", "keepAliveSeconds"...). A key the
// server does not know is refused naming it, so a misspelt setting is never ignored.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace server::app {

struct ServerSettings {
    std::string address = "127.0.0.1";
    unsigned short port = 8080;  // 0: any free port (tests)
    std::string postgres;        // a libpq connection string
    std::filesystem::path rules;
    std::filesystem::path keys;
    std::filesystem::path storageRoot;
    std::filesystem::path play;  // the web app's folder, served at /play/ ("" serves none)
    std::filesystem::path log;
    std::filesystem::path tlsCert;
    std::filesystem::path tlsKey;
    unsigned threads = 0;  // 0: one per core
    std::size_t poolSize = 16;
    double keepAliveSeconds = 30;
    /// What one event stream may hold for its client, queued and on its way: a client that
    /// falls further behind is told `cancel` and closed (it reopens for a fresh value).
    std::size_t streamQueueBytes = 64 * 1024;
    double streamWriteTimeoutSeconds = 10;
    double idleConnectionSeconds = 60;
    /// A refresh token shown again this soon after its rotation is answered with a fresh
    /// successor, not taken for a stolen copy: the answer of the first use may have been lost.
    double refreshReuseGraceSeconds = 60;
    /// How long an ID token is taken after it was issued; clients renew theirs before then.
    double idTokenLifetimeSeconds = 3600;
    /// The largest write: its body's bytes (refused from its header when it says its length)
    /// and the nodes its value makes (each key and each value below the written place). A
    /// larger one is answered 413 naming the limit. Below them, a write holds up only the
    /// writes at, above or below its own place.
    std::size_t maxWriteBytes = 16 * 1024 * 1024;
    std::size_t maxWriteNodes = 1000000;
    /// Connections served at once; past it the server stops accepting for a moment and closes
    /// the longest-idle ones. 0: the open-file limit less what the database and files need.
    std::size_t maxConnections = 0;
    /// Writes a minute each signed-in account may make, and each address (loopback exempt: a
    /// proxy on this machine speaks for everyone), and sign-ins and refreshes each address may
    /// ask, and sign-ins of each provider's account (counted once its token is checked, on
    /// every address); past them a request is answered 429 with Retry-After. 0: no limit.
    double writesPerMinutePerAccount = 1200;
    double writesPerMinutePerAddress = 3000;
    double signInsPerMinutePerAddress = 60;
    double signInsPerMinutePerAccount = 30;
    /// The largest body of any request that is not a tree write (a sign-in, a refresh).
    std::size_t serviceBodyBytes = 64 * 1024;
    /// Ordered queries' answers kept in memory (0: none kept, and no query asks for the
    /// log's end first).
    std::size_t queryCacheEntries = 1000;
    /// Serve the development identity provider and trust its tokens: anyone can sign in as
    /// anyone through it, so a deployment leaves it off.
    bool devIdentityProvider = false;
};

/// Reads the settings file over `settings`; the reason when it cannot (unreadable, not JSON,
/// an unknown key, a value of the wrong type), or nullopt when it was read.
std::optional<std::string> readSettingsFile(const std::filesystem::path& file, ServerSettings& settings);
/// The same, from the file's text.
std::optional<std::string> readSettingsText(const std::string& text, ServerSettings& settings);

}  // namespace server::app
