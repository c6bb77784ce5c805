#include "platform/core/object.h"

namespace sk {

namespace {
std::uint64_t nextObjectId = 1;  // main thread only, like every object
}

void detail::release(LifeBlock* b) {
    if (b && --b->holders == 0) delete b;
}

Object::Object() : life_(new LifeBlock{this, 1}), id_(nextObjectId++) {}

Object::~Object() {
    life_->target = nullptr;
    detail::release(life_);
}

} // namespace sk
