#pragma once
// Chooses the tree-database client for the configured address.

#include <filesystem>
#include <memory>
#include <string_view>

#include "platform/tree/NetworkedTreeAuth.h"
#include "platform/tree/TreeDatabase.h"

namespace engine {
class Log;
class MainThreadQueue;
}  // namespace engine

namespace platform {

/// The embedded tree's data file inside the data folder.
inline constexpr std::string_view embeddedTreeFileName = "PlayerTree.dat";
/// The networked tree's outbox of unconfirmed writes inside the data folder.
inline constexpr std::string_view treeOutboxFileName = "TreeOutbox.dat";

/// The client for `url`: "embedded:" gives the embedded tree kept in `dataFolder`; an
/// "http://" or "https://" address of a server gives the networked client, whose requests
/// carry `auth`'s ID token. Any other address, or one carrying a user, a query or a
/// fragment, is logged (by its scheme alone) and served by the embedded tree. Main thread;
/// the queue and the log outlive the client.
std::unique_ptr<TreeDatabase> openTreeDatabase(std::string_view url, const std::filesystem::path& dataFolder,
                                               engine::MainThreadQueue& queue, engine::Log& log,
                                               NetworkedTreeAuth auth = {});

}  // namespace platform
