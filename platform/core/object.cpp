#include "platform/core/object.h"

#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

namespace sk {

namespace {
std::uint64_t nextObjectId = 1;  // main thread only, like every object

// Life blocks come from slabs: one heap block each would cost twice its size, and every
// entity and component has one. Free lists are per thread, as objects are; slabs are
// never returned, so a block freed on another thread is still good memory, and they stay
// reachable from one global list for the leak checker.
constexpr std::size_t kBlocksPerSlab = 256;

union LifeSlot {
    LifeBlock block;
    LifeSlot* next;
};

struct SlabList {
    std::mutex mutex;
    std::vector<LifeSlot*> slabs;
};

SlabList& slabList() {
    static SlabList* list = new SlabList;  // outlives every world, including static ones
    return *list;
}

struct LifePool {
    LifeSlot* free = nullptr;

    LifeBlock* take(Object* target) {
        if (!free) refill();
        LifeSlot* s = free;
        free = s->next;
        return ::new (&s->block) LifeBlock{target, 1};
    }
    void give(LifeBlock* b) {
        auto* s = reinterpret_cast<LifeSlot*>(b);
        s->next = free;
        free = s;
    }
    void refill() {
        auto* slab = static_cast<LifeSlot*>(std::malloc(sizeof(LifeSlot) * kBlocksPerSlab));
        if (!slab) throw std::bad_alloc();
        {
            SlabList& list = slabList();
            std::lock_guard lock(list.mutex);
            list.slabs.push_back(slab);
        }
        for (std::size_t i = kBlocksPerSlab; i-- > 0;) {
            slab[i].next = free;
            free = &slab[i];
        }
    }
};

thread_local LifePool lifePool;
}  // namespace

void detail::release(LifeBlock* b) {
    if (b && --b->holders == 0) lifePool.give(b);
}

Object::Object() : life_(lifePool.take(this)), id_(nextObjectId++) {}

Object::~Object() {
    life_->target = nullptr;
    detail::release(life_);
}

} // namespace sk
