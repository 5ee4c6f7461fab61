#pragma once
// The networked client: the game's TreeDatabase over a tree server reached at an http or
// https address, with the outbox of writes it has not confirmed kept in the data folder.

#include <filesystem>
#include <memory>
#include <string>

#include "platform/tree/NetworkedTreeAuth.h"
#include "platform/tree/NetworkedTreeConnection.h"
#include "platform/tree/TreeDatabase.h"

namespace engine {
class Log;
class MainThreadQueue;
}  // namespace engine

namespace platform {

class NetworkedTreeDatabase final : public TreeDatabase {
public:
    /// `base` is the server's "http(s)://host:port". The queue and the log outlive this client.
    NetworkedTreeDatabase(std::string base, const std::filesystem::path& outboxFile, NetworkedTreeAuth auth,
                          engine::MainThreadQueue& queue, engine::Log& log);
    /// Stops the client's threads; unconfirmed writes stay in the outbox. Main thread.
    ~NetworkedTreeDatabase() override;

    std::string dumpJson(std::string_view slashPath, std::string* error = nullptr) const override;
    bool idle() const override { return networked_->idle(); }
    bool keptOnDevice() const override { return networked_->keptOnDevice(); }
    bool reachable() const override { return networked_->reachable(); }

private:
    explicit NetworkedTreeDatabase(std::shared_ptr<NetworkedTreeConnection> connection);

    std::shared_ptr<NetworkedTreeConnection> networked_;
};

}  // namespace platform
