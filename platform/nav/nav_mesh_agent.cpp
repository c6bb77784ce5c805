#include "platform/nav/nav_mesh_agent.h"

#include "platform/core/world.h"
#include "platform/nav/nav_system.h"

namespace sk {

bool NavMeshAgent::isOnNavMesh() const { return world().service<NavSystem>().isOnNavMesh(*this); }

bool NavMeshAgent::setDestination(vec3 target) { return world().service<NavSystem>().setDestination(*this, target); }

void NavMeshAgent::resetPath() { world().service<NavSystem>().resetPath(*this); }

float NavMeshAgent::remainingDistance() const {
    return world().service<NavSystem>().remainingDistance(*this);
}

vec3 NavMeshAgent::velocity() const { return world().service<NavSystem>().velocity(*this); }

bool NavMeshAgent::warp(vec3 position) { return world().service<NavSystem>().warp(*this, position); }

void NavMeshAgent::onEnable() { world().service<NavSystem>().addAgent(*this); }

void NavMeshAgent::onDisable() { world().service<NavSystem>().removeAgent(*this); }

} // namespace sk
