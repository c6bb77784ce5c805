/*
 * Callbacks move from queue_ to running_ under the mutex and run with it released; cancelled_ is
 * checked on posting and again before an owned callback runs.
 */
#include "platform/core/executor.h"

#include <algorithm>

namespace sk {

void MainThreadExecutor::post(std::function<void()> fn, Owner owner) {
    std::lock_guard lock(mutex_);
    if (owner != 0 && cancelled_.contains(owner)) return;
    queue_.push_back({std::move(fn), owner});
}

void MainThreadExecutor::cancel(Owner owner) {
    if (owner == 0) return;
    std::lock_guard lock(mutex_);
    std::erase_if(queue_, [&](const Item& i) { return i.owner == owner; });
    // Same lock as the erase, so no post can slip in between.
    cancelled_.insert(owner);
}

std::size_t MainThreadExecutor::drain() {
    {
        std::lock_guard lock(mutex_);
        // Needs running_ empty, or old items would land back in queue_.
        running_.swap(queue_);
    }
    std::size_t ran = 0;
    for (Item& item : running_) {
        if (item.owner != 0) {
            // an earlier callback of this batch may have destroyed the owner
            std::lock_guard lock(mutex_);
            if (cancelled_.contains(item.owner)) continue;
        }
        // With the mutex free, fn may post or cancel; it must not call drain, which would swap
        // running_ under this loop.
        item.fn();
        ++ran;
    }
    running_.clear();
    return ran;
}

std::size_t MainThreadExecutor::pending() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

} // namespace sk
