/*
 * Passes a listener's id from handle to handle, leaving 0 behind, so that only the last holder
 * removes it.
 */
#include "platform/tree/TreeListener.h"

#include <utility>

namespace platform {

TreeListener::TreeListener(TreeListener&& other) noexcept
    : connection_(std::move(other.connection_)), id_(std::exchange(other.id_, 0)) {}

TreeListener& TreeListener::operator=(TreeListener&& other) noexcept {
    if (this != &other) {
        detach();
        connection_ = std::move(other.connection_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void TreeListener::detach() {
    // Clearing the id first makes a repeated call return at once.
    auto id = std::exchange(id_, 0);
    if (id == 0) return;
    if (auto connection = connection_.lock()) connection->removeListener(id);
    connection_.reset();
}

}  // namespace platform
