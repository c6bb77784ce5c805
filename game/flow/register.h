#pragma once
// Scene data names the game-flow components by these type names; buttons reach their
// dispatchers through the method registry.

namespace sk {
class MethodRegistry;
class TypeRegistry;
}  // namespace sk

namespace game {

void registerFlowTypes(sk::TypeRegistry& types);
void registerFlowMethods(sk::MethodRegistry& methods);

}  // namespace game
