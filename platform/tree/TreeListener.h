#pragma once
// The handle of an attached value listener. The listener stays attached for as long as
// the handle lives: destroying the handle, or calling detach(), ends it, and no call of
// its handler follows, not even one already queued for the main thread. Keep the handle
// beside whatever the handler touches (a controller's field), so that one never outlives
// the other. Move-only; main thread.

#include <memory>

#include "platform/tree/TreeConnection.h"

namespace platform {

class [[nodiscard]] TreeListener {
public:
    TreeListener() = default;
    TreeListener(std::weak_ptr<TreeConnection> connection, TreeConnection::ListenerId id)
        : connection_(std::move(connection)), id_(id) {}
    ~TreeListener() { detach(); }
    TreeListener(TreeListener&& other) noexcept;
    TreeListener& operator=(TreeListener&& other) noexcept;
    TreeListener(const TreeListener&) = delete;
    TreeListener& operator=(const TreeListener&) = delete;

    /// Ends the listener; harmless when it has already ended.
    void detach();
    /// Whether this handle still holds an attached listener.
    bool attached() const { return id_ != 0; }

private:
    std::weak_ptr<TreeConnection> connection_;
    TreeConnection::ListenerId id_ = 0;
};

}  // namespace platform
