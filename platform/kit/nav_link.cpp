/*
 * Stops an agent's navigation through its linked nav agent, or else one on its entity.
 */
#include "platform/kit/nav_link.h"

#include "platform/kit/npc_agent.h"
#include "platform/nav/nav_mesh_agent.h"

namespace sk {

void stopNavAgent(NpcAgent& agent) {
    NavAgent* nav = agent.agent ? agent.agent.get() : agent.getComponent<NavAgent>();
    if (nav) nav->isStopped = true;
}

}  // namespace sk
