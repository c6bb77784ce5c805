#pragma once
// Registers the nav component types (NavMeshSurface, NavAgent) by name.

namespace sk {

class TypeRegistry;

void registerNavTypes(TypeRegistry& registry);

} // namespace sk
