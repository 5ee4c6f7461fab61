#pragma once
// Chooses the tree-database client for the configured address.

#include <filesystem>
#include <memory>
#include <string_view>

#include "platform/tree/TreeDatabase.h"

namespace engine {
class Log;
class MainThreadQueue;
}  // namespace engine

namespace platform {

/// The embedded tree's data file inside the data folder.
inline constexpr std::string_view embeddedTreeFileName = "PlayerTree.dat";

/// The client for `url`: "embedded:" gives the embedded tree kept in `dataFolder`. No
/// networked client exists yet, so any other address is logged and served by the embedded
/// tree as well. Main thread; the queue and the log outlive the client.
std::unique_ptr<TreeDatabase> openTreeDatabase(std::string_view url, const std::filesystem::path& dataFolder,
                                               engine::MainThreadQueue& queue, engine::Log& log);

}  // namespace platform
