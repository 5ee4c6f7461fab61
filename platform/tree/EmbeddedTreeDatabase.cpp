/*
 * Sets up a database over an embedded store through a chain of constructors: a borrowed store
 * becomes a shared pointer, the pointer gets a connection, and the last constructor keeps both.
 */
#include "platform/tree/EmbeddedTreeDatabase.h"

namespace platform {

EmbeddedTreeDatabase::EmbeddedTreeDatabase(EmbeddedTreeStore& store, engine::MainThreadQueue& queue, engine::Log& log)
    // Borrowed: the caller keeps the store alive, so the pointer deletes nothing.
    : EmbeddedTreeDatabase(std::shared_ptr<EmbeddedTreeStore>(&store, [](EmbeddedTreeStore*) {}), queue, log) {}

EmbeddedTreeDatabase::EmbeddedTreeDatabase(std::shared_ptr<EmbeddedTreeStore> store, engine::MainThreadQueue& queue,
                                           engine::Log& log)
    : EmbeddedTreeDatabase(std::make_shared<EmbeddedTreeConnection>(store, queue, log), store) {}

// The base gets its copy of `connection` before the member takes it by move; bases are initialised
// first.
EmbeddedTreeDatabase::EmbeddedTreeDatabase(std::shared_ptr<EmbeddedTreeConnection> connection,
                                           std::shared_ptr<EmbeddedTreeStore> store)
    : TreeDatabase(connection), embeddedConnection_(std::move(connection)), store_(std::move(store)) {}

// Closed explicitly, so listeners end even if someone else still holds the connection.
EmbeddedTreeDatabase::~EmbeddedTreeDatabase() { embeddedConnection_->close(); }

std::string EmbeddedTreeDatabase::dumpJson(std::string_view slashPath, std::string* error) const {
    return store_->dumpJson(slashPath, error);
}

}  // namespace platform
