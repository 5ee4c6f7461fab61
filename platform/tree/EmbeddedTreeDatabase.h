#pragma once
// The embedded client: the game's TreeDatabase over an EmbeddedTreeStore in this process.
// Several clients may share one store (each with its own main-thread queue). Continuations
// and listener calls arrive only through the queue given here, when the main loop (or a
// test) runs it.

#include <memory>
#include <string>
#include <string_view>

#include "platform/tree/EmbeddedTreeConnection.h"
#include "platform/tree/EmbeddedTreeStore.h"
#include "platform/tree/TreeDatabase.h"

namespace engine {
class Log;
class MainThreadQueue;
}  // namespace engine

namespace platform {

class EmbeddedTreeDatabase final : public TreeDatabase {
public:
    /// The store, the queue and the log outlive this client.
    EmbeddedTreeDatabase(EmbeddedTreeStore& store, engine::MainThreadQueue& queue, engine::Log& log);
    /// Keeps the store open as long as this client lives; the queue and the log outlive it.
    EmbeddedTreeDatabase(std::shared_ptr<EmbeddedTreeStore> store, engine::MainThreadQueue& queue, engine::Log& log);
    /// Ends this client's listeners and drops its undelivered calls. Main thread.
    ~EmbeddedTreeDatabase() override;

    /// The store behind this client, for the console, tests and flushing at shutdown.
    EmbeddedTreeStore& store() const { return *store_; }

    std::string dumpJson(std::string_view slashPath, std::string* error = nullptr) const override;
    bool idle() const override { return store_->idle(); }

private:
    EmbeddedTreeDatabase(std::shared_ptr<EmbeddedTreeConnection> connection, std::shared_ptr<EmbeddedTreeStore> store);

    std::shared_ptr<EmbeddedTreeConnection> embeddedConnection_;
    std::shared_ptr<EmbeddedTreeStore> store_;
};

}  // namespace platform
