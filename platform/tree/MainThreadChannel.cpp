/*
 * Forwards tasks to a main-thread queue under one mutex, so close() waits for a post() already
 * under way.
 */
#include "platform/tree/MainThreadChannel.h"

#include "engine/MainThreadQueue.h"

namespace platform {

void MainThreadChannel::post(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    if (queue_) queue_->post(std::move(task));
}

void MainThreadChannel::close() {
    std::lock_guard lock(mutex_);
    queue_ = nullptr;
}

}  // namespace platform
