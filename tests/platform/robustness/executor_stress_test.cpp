// The main-thread executor under load: four threads post 10,000 callbacks each while the
// main thread runs frames and the owner of half of them (a stand-in for the ad manager) is
// destroyed and made again. Each callback runs once, on the main thread, in the order its
// thread posted it, and never after its owner is gone. Run under the thread sanitizer too
// (.ci/tsan-tests).

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/entity.h"
#include "tests/support/world_fixture.h"

namespace sk {
namespace {

constexpr int kThreads = 4;
constexpr int kPostsPerThread = 10000;

// Owners alive now, by key; main thread only, like the owners themselves.
struct Owners : WorldService {
    explicit Owners(World&) {}
    std::map<MainThreadExecutor::Owner, class NetworkListener*> alive;
};

// Stands in for the ad manager: network callbacks are posted under its key, and going away
// cancels them, as the ad manager's onDestroy does.
class NetworkListener : public Component {
public:
    int heard = 0;
    void onCreate() override { world().service<Owners>().alive[objectId()] = this; }
    void onDestroy() override {
        world().executor().cancel(objectId());
        world().service<Owners>().alive.erase(objectId());
    }
};

class ExecutorStress : public testing::WorldTest {
protected:
    NetworkListener& makeListener() {
        auto& listener = world->createEntity("listener").addComponent<NetworkListener>();
        current.store(listener.objectId(), std::memory_order_release);
        return listener;
    }

    // What the main thread saw, and the owner key each post went out with.
    struct Seen {
        std::vector<int> order;
        std::vector<MainThreadExecutor::Owner> postedTo = std::vector<MainThreadExecutor::Owner>(kPostsPerThread);
    };
    std::atomic<MainThreadExecutor::Owner> current{0};
    Seen seen[kThreads];
    int afterOwnerGone = 0;
    int offMainThread = 0;
};

TEST_F(ExecutorStress, FourThreadsPostingWhileTheOwnerIsRemadeLoseNothingAndRunNothingLate) {
    const std::thread::id mainThread = std::this_thread::get_id();
    Owners& owners = world->service<Owners>();
    NetworkListener* listener = &makeListener();
    std::atomic<int> postersDone{0};
    std::atomic<int> framesRun{0};

    // Even posts belong to whichever listener is current; odd ones to nobody.
    auto poster = [&](int thread) {
        for (int seq = 0; seq < kPostsPerThread; ++seq) {
            MainThreadExecutor::Owner owner = seq % 2 == 0 ? current.load(std::memory_order_acquire) : 0;
            seen[thread].postedTo[static_cast<std::size_t>(seq)] = owner;
            world->executor().post(
                [&, thread, seq, owner] {
                    if (std::this_thread::get_id() != mainThread) ++offMainThread;
                    if (owner != 0) {
                        auto it = owners.alive.find(owner);
                        if (it == owners.alive.end()) {
                            ++afterOwnerGone;
                            return;
                        }
                        ++it->second->heard;
                    }
                    seen[thread].order.push_back(seq);
                },
                owner);
            // Spread the posts over many frames, so many land around an owner's end.
            if (seq % 250 == 249) {
                int frame = framesRun.load();
                while (framesRun.load() == frame) std::this_thread::yield();
            }
        }
        ++postersDone;
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back(poster, t);

    int remade = 0;
    for (int frame = 0; postersDone.load() < kThreads; ++frame) {
        frames(1);
        ++framesRun;
        if (frame % 2 == 0) {
            world->destroy(listener->entity());  // gone at the end of the next frame
            listener = &makeListener();
            ++remade;
        }
    }
    for (auto& thread : threads) thread.join();
    frames(2);

    EXPECT_EQ(offMainThread, 0);
    EXPECT_EQ(afterOwnerGone, 0);
    EXPECT_GT(remade, 10) << "the posters finished before the owner was remade: no race was played";
    const MainThreadExecutor::Owner last = listener->objectId();
    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE("thread " + std::to_string(t));
        const std::vector<int>& order = seen[t].order;
        EXPECT_TRUE(std::is_sorted(order.begin(), order.end()) &&
                    std::adjacent_find(order.begin(), order.end()) == order.end())
            << "callbacks ran out of order or twice";
        // Nothing of a live owner or of nobody is dropped.
        std::vector<bool> ran(kPostsPerThread, false);
        for (int seq : order) ran[static_cast<std::size_t>(seq)] = true;
        int lost = 0;
        for (int seq = 0; seq < kPostsPerThread; ++seq) {
            MainThreadExecutor::Owner owner = seen[t].postedTo[static_cast<std::size_t>(seq)];
            if ((owner == 0 || owner == last) && !ran[static_cast<std::size_t>(seq)]) ++lost;
        }
        EXPECT_EQ(lost, 0);
    }
    EXPECT_EQ(world->executor().pending(), 0u);
}

} // namespace
} // namespace sk
