/*
 * Forwards every call to the world's NavSystem, passing the agent itself as the key; the agent is
 * registered there while enabled, and no path state is kept here.
 */
#include "platform/nav/nav_mesh_agent.h"

#include "platform/core/world.h"
#include "platform/nav/nav_system.h"

namespace sk {

bool NavAgent::isOnNavMesh() const { return world().service<NavSystem>().isOnNavMesh(*this); }

NavPathStatus NavAgent::setDestination(vec3 target) { return world().service<NavSystem>().setDestination(*this, target); }

void NavAgent::resetPath() { world().service<NavSystem>().resetPath(*this); }

float NavAgent::remainingDistance() const {
    return world().service<NavSystem>().remainingDistance(*this);
}

vec3 NavAgent::velocity() const { return world().service<NavSystem>().velocity(*this); }

bool NavAgent::warp(vec3 position) { return world().service<NavSystem>().warp(*this, position); }

// Pairs with onDisable, so the system knows the agent only between the two calls.
void NavAgent::onEnable() { world().service<NavSystem>().addAgent(*this); }

void NavAgent::onDisable() { world().service<NavSystem>().removeAgent(*this); }

} // namespace sk
