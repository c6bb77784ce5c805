#pragma once
// Registers the nav component types (NavMeshSurface, NavMeshAgent) by name.

namespace sk {

class TypeRegistry;

void registerNavTypes(TypeRegistry& registry);

} // namespace sk
