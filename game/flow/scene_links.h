#pragma once
// Switching what a component's scene data links to: a link the scene left empty is
// skipped, as an unset reference is in the scene data the game is written for.

#include "platform/core/entity.h"
#include "platform/core/object.h"

namespace game {

inline void setActive(const sk::Ref<sk::Entity>& e, bool on) {
    if (e) e->setActive(on);
}

}  // namespace game
