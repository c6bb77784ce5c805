#pragma once
// The soldier of fixtures, as the game ships it: prefabs/soldier.json (the game's AI, nav
// agent, animator, voice, attack, damage, head, torso and legs). The world must know the
// game's types and read the shipped content (useShippedContent in player_rig.h).

#include <functional>

#include "platform/core/math.h"
#include "platform/core/status.h"
#include "platform/core/world.h"

namespace sk::testing {

// The soldier with its feet at `feet` under `parent`, facing `yaw` degrees (0: +z).
// `setup` runs on the loaded entity before any of its components is created, as a scene's
// own values for it would. Loaded while a build is open (a scene's build function), it is
// part of that build and comes to life with it.
Result<Entity*> loadShippedSoldier(World& world, Transform* parent, vec3 feet, float yaw = 0,
                                   const std::function<void(Entity&)>& setup = {});

} // namespace sk::testing
