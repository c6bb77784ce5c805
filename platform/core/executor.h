#pragma once
// The main-thread executor: other threads post callbacks, the world runs them on the main
// thread at the start of the next frame update, in the order they were posted. A callback
// posted with an owner key is dropped unrun if that owner cancels before it runs, and a
// cancelled owner stays cancelled: a network thread that posts for it a moment after it
// went away is dropped too. Owner keys are object ids, never reused.

#include <cstdint>
#include <functional>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace sk {

class MainThreadExecutor {
public:
    using Owner = std::uint64_t;  // 0: no owner

    void post(std::function<void()> fn, Owner owner = 0);
    // Drops every queued and every later callback of the owner; callable from any thread.
    void cancel(Owner owner);
    // Runs what was queued before the call; callbacks posted meanwhile wait for the next.
    std::size_t drain();
    std::size_t pending() const;

private:
    struct Item {
        std::function<void()> fn;
        Owner owner;
    };
    mutable std::mutex mutex_;
    std::vector<Item> queue_;
    std::vector<Item> running_;
    std::unordered_set<Owner> cancelled_;  // one key per owner that went away
};

} // namespace sk
