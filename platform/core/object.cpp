#include "platform/core/object.h"

#include <new>

#include "platform/core/block_list.h"

namespace sk {

namespace {
std::uint64_t nextObjectId = 1;  // main thread only, like every object

// Life blocks come from a block list: every entity and component has one.
constexpr std::size_t kBlocksPerChunk = 256;
thread_local detail::BlockList lifeBlocks;
}  // namespace

void detail::release(LifeBlock* b) {
    if (b && --b->holders == 0) lifeBlocks.give(b);
}

Object::Object()
    : life_(::new (lifeBlocks.take(sizeof(LifeBlock), kBlocksPerChunk * sizeof(LifeBlock))) LifeBlock{this, 1}),
      id_(nextObjectId++) {}

Object::~Object() {
    life_->target = nullptr;
    detail::release(life_);
}

} // namespace sk
