#pragma once
// Scene data names the soldier's component types by these names: AI, NPCAttack and
// LaserPointer.

namespace sk {
class TypeRegistry;
}

namespace game {

void registerNpcTypes(sk::TypeRegistry& types);

}  // namespace game
