#pragma once
// The soldier's animator states as the game's soldier prefab has them (idle, walk, run by
// "AnimState", and an "Attack" trigger), for fixtures that build soldiers in code.

#include "platform/media/animator_controller.h"

namespace sk::testing {

AnimatorController soldierAnimatorController();

} // namespace sk::testing
