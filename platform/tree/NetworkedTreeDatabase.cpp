/*
 * Creates one NetworkedTreeConnection and hands it to both the TreeDatabase base and networked_,
 * through which idle, reachability, dump and shutdown go.
 */
#include "platform/tree/NetworkedTreeDatabase.h"

#include "engine/Log.h"

namespace platform {

NetworkedTreeDatabase::NetworkedTreeDatabase(std::string base, const std::filesystem::path& outboxFile,
                                             NetworkedTreeAuth auth, engine::MainThreadQueue& queue, engine::Log& log)
    : NetworkedTreeDatabase(
          std::make_shared<NetworkedTreeConnection>(std::move(base), outboxFile, std::move(auth), queue, log)) {}

// The base is initialized before networked_, so it copies the pointer first and the move comes
// last.
NetworkedTreeDatabase::NetworkedTreeDatabase(std::shared_ptr<NetworkedTreeConnection> connection)
    : TreeDatabase(connection), networked_(std::move(connection)) {}

// Closes explicitly, since dropping this pointer ends the connection only when no other owner
// remains.
NetworkedTreeDatabase::~NetworkedTreeDatabase() { networked_->close(); }

std::string NetworkedTreeDatabase::dumpJson(std::string_view slashPath, std::string* error) const {
    std::string problem;
    auto path = parseSlashPath(slashPath, &problem);
    if (!path) {
        if (error) *error = problem;
        return {};
    }
    return networked_->dumpJson(*path, error);
}

}  // namespace platform
