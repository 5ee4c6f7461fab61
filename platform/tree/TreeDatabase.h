#pragma once
// The game's tree-database client: where references come from. Implementations (the
// embedded store, later a networked client) derive from it and hand it their
// TreeConnection; the game sees only this class, TreeRef, TreeQuery and the snapshots.

#include <memory>
#include <string>
#include <string_view>

#include "platform/tree/TreeConnection.h"
#include "platform/tree/TreeRef.h"

namespace platform {

class TreeDatabase {
public:
    virtual ~TreeDatabase() = default;
    TreeDatabase(const TreeDatabase&) = delete;
    TreeDatabase& operator=(const TreeDatabase&) = delete;

    /// The tree's root; no access happens yet. References may outlive the database; once it
    /// is gone their operations are refused with a log line.
    TreeRef root() const { return TreeRef(connection_, {}); }
    /// The root's child of that name.
    TreeRef reference(std::string_view topLevelName) const { return root().child(topLevelName); }

    /// For the automation console: the node at the slash path as JSON text ("null" when it
    /// does not exist), read synchronously; "" with the reason in *error when refused.
    virtual std::string dumpJson(std::string_view slashPath, std::string* error = nullptr) const = 0;
    /// For the automation console: replaces the node at the slash path by the JSON through the
    /// game's own client; false with the reason in *error when the path, the JSON or the write
    /// is refused. `done` as for TreeConnection::setValue.
    bool setJsonAt(std::string_view slashPath, std::string_view json, std::string* error = nullptr,
                   TreeConnection::WriteDone done = {});
    /// No write is waiting for the disk (or the server) and every completion is on its way to
    /// the main thread; headless frames wait for this. Any thread.
    virtual bool idle() const = 0;
    /// Every write made so far is kept durably on this device (it may still be on its way to
    /// a server). Any thread.
    virtual bool keptOnDevice() const { return idle(); }
    /// False while a networked tree cannot reach its server: what is shown may be old, and
    /// writes wait on the device. The embedded tree is always reachable. Main thread.
    virtual bool reachable() const { return true; }

protected:
    explicit TreeDatabase(std::shared_ptr<TreeConnection> connection) : connection_(std::move(connection)) {}

    const std::shared_ptr<TreeConnection>& connection() const { return connection_; }

private:
    std::shared_ptr<TreeConnection> connection_;
};

}  // namespace platform
