/*
 * Forwards a surface's life and queries to the world's NavSystem, which owns the mesh.
 */
#include "platform/nav/nav_mesh_surface.h"

#include "platform/core/world.h"
#include "platform/nav/nav_system.h"

namespace sk {

NavBuildSettings NavMeshSurface::buildSettings() const {
    // The values are matched by position, so keep this order in step with the fields of
    // NavBuildSettings.
    return {agentRadius, agentHeight, agentMaxClimb, agentMaxSlope, cellSize, cellHeight, minRegionArea};
}

const NavMesh* NavMeshSurface::navMesh() const {
    return world().service<NavSystem>().meshOf(*this);
}

void NavMeshSurface::rebuild() {
    world().service<NavSystem>().rebuildSurface(*this);
}

void NavMeshSurface::onEnable() { world().service<NavSystem>().addSurface(*this); }

void NavMeshSurface::onDisable() { world().service<NavSystem>().removeSurface(*this); }

} // namespace sk
