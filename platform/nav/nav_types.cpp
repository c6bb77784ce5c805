/*
 * Makes both nav components known to a type registry, each under a string equal to its class name.
 */
#include "platform/nav/nav_types.h"

#include "platform/core/field_codecs.h"
#include "platform/core/reflect.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/nav/nav_mesh_surface.h"

namespace sk {

void registerNavTypes(TypeRegistry& registry) {
    registry.add<NavMeshSurface>("NavMeshSurface");
    registry.add<NavAgent>("NavAgent");
}

} // namespace sk
