#include "platform/nav/nav_system.h"

#include <DetourCrowd.h>
#include <DetourNavMeshQuery.h>
#include <DetourPathQueue.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>

#include "platform/core/camera.h"
#include "platform/core/scene_file.h"
#include "platform/nav/nav_floats.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/nav_mesh_file.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/nav/nav_mesh_surface.h"
#include "platform/physics/collider.h"

namespace sk {

using nav::raw;
using nav::toVec;

namespace {

constexpr int kMaxAgentsPerCrowd = 256;
constexpr int kCrowdPathPolys = 256;  // the corridor size dtCrowd gives each agent
constexpr int kExactCorners = 64;
// Detour's own slow-down near the goal approaches it without ever landing on it.
constexpr float kArriveSlack = 0.1f;
constexpr float kTurnMinSpeed = 0.05f;
constexpr float kMovedByHand = 1e-3f;
constexpr float kMinRadius = 0.05f;
constexpr int kSeparationRounds = 3;
constexpr float kSeparationSlack = 1e-3f;
// A pushed pair parts this much past touching, so that the jostle of a packed crowd's next
// step does not bring it straight back into overlap to be pushed again.
constexpr float kSeparationGap = 0.02f;
// Neighbours and walls are looked for this many radii round an agent; far from the view,
// where the avoidance is coarse anyway, half as far, which in a crowd still finds the six
// nearest the crowd steers round.
constexpr float kQueryRadii = 12;
constexpr float kFarQueryRadii = 6;
// A crowded agent looks this far past the farthest of the neighbours it steers round, and
// at least as far as it covers in kQueryLead; one held still only as far as it could touch
// another.
constexpr float kQuerySlack = 0.05f;
constexpr float kQueryLead = 0.1f;  // seconds
constexpr float kStillQuerySlack = 0.1f;
constexpr float kFullAvoidanceWithin = 20;  // metres from the main camera
// At most this many agents, the nearest the view, steer finely: a crowd gathered round the
// player costs per agent what a scattered one does, and the dozen in front of the camera
// still pass each other as they did.
constexpr std::size_t kFullAvoidanceBudget = 16;
// How many of its nearest neighbours an agent steers round: the most the crowd takes near
// the view, fewer far from it, where the avoidance is coarse anyway.
constexpr int kNeighbours = DT_CROWDAGENT_MAX_NEIGHBOURS;
constexpr int kFarNeighbours = 4;
constexpr unsigned char kFullAvoidance = 0, kCoarseAvoidance = 1;
constexpr unsigned char kMovingFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION |
                                       DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
// Far from the view an agent's corridor is not shortened toward the corner after next every
// step (a mesh ray each): its corners still pull its path tight round the walls, and the
// periodic topology pass still finds a shorter way. Held still it has no path to shorten.
constexpr unsigned char kFarMovingFlags = kMovingFlags & ~DT_CROWD_OPTIMIZE_VIS;
constexpr unsigned char kStillFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_TOPO;

} // namespace

struct CrowdDeleter {
    void operator()(dtCrowd* c) const { dtFreeCrowd(c); }
};

// The crowd files its agents in a grid of cells three times the radius it is set up for,
// each agent in every cell it overlaps, from a pool of four entries an agent: an agent
// wider than that radius and a half would take more, and past the pool the crowd drops
// agents from its neighbour searches. Cells sized to the agents there are keep a crowd's
// search to the few round each agent (see queryRange).
static std::unique_ptr<dtCrowd, CrowdDeleter> makeCrowd(NavMesh& mesh, float radius) {
    std::unique_ptr<dtCrowd, CrowdDeleter> crowd(dtAllocCrowd());
    if (!crowd || !crowd->init(kMaxAgentsPerCrowd, radius, &mesh.detour())) return nullptr;
    // Medium-quality adaptive sampling: enough for soldiers to pass each other head-on.
    dtObstacleAvoidanceParams avoid = *crowd->getObstacleAvoidanceParams(kFullAvoidance);
    avoid.velBias = 0.5f;
    avoid.adaptiveDivs = 5;
    avoid.adaptiveRings = 2;
    avoid.adaptiveDepth = 2;
    crowd->setObstacleAvoidanceParams(kFullAvoidance, &avoid);
    // Far from the view a quarter of the samples: a soldier there still steers round the
    // others, less finely, and the separation keeps everyone apart all the same.
    avoid.adaptiveRings = 1;
    avoid.adaptiveDepth = 1;
    crowd->setObstacleAvoidanceParams(kCoarseAvoidance, &avoid);
    *crowd->getEditableFilter(0) = mesh.filter();
    return crowd;
}

struct NavSurfaceRuntime {
    Ref<NavMeshSurface> surface;
    std::unique_ptr<NavMesh> mesh;
    std::unique_ptr<dtCrowd, CrowdDeleter> crowd;
    bool buildDue = true;
    float crowdRadius = 0;  // the largest agent radius the crowd is set up for
    // Scratch of the separation, by crowd index: pushed in the round before, and in this one.
    std::vector<unsigned char> pushedBefore = std::vector<unsigned char>(kMaxAgentsPerCrowd);
    std::vector<unsigned char> pushedNow = std::vector<unsigned char>(kMaxAgentsPerCrowd);
    std::vector<unsigned char> pushing = std::vector<unsigned char>(kMaxAgentsPerCrowd);  // in this round
    std::vector<vec3> pushedFrom = std::vector<vec3>(kMaxAgentsPerCrowd);  // where this round found it
    std::uint64_t inputHash = 0;  // of what the mesh was baked from
};

NavSystem::NavSystem(World& world) : world_(world) {}

NavSystem::~NavSystem() {
    for (auto& a : agents_)
        if (a) a->state_ = {};
}

// ---- queries -----------------------------------------------------------------------------

NavPath NavSystem::findPath(vec3 from, vec3 to) {
    NavPath path;
    path.status = findPath(from, to, path.corners);
    return path;
}

NavPathStatus NavSystem::findPath(vec3 from, vec3 to, std::vector<vec3>& corners) {
    buildPending();
    corners.clear();
    // The path runs on the mesh nearest its start; meshes are not joined to each other.
    const NavMesh* best = nullptr;
    NavLocation start;
    float bestDist = kInfinity;
    for (auto& rt : surfaces_) {
        if (!rt->mesh) continue;
        if (auto loc = rt->mesh->nearest(from, NavAgent::kDestinationTolerance)) {
            float d = distance(loc->position, from);
            if (d < bestDist) bestDist = d, best = rt->mesh.get(), start = *loc;
        }
    }
    if (!best) return NavPathStatus{NavPathStatus::NoStart};
    return best->findPath(start, to, NavAgent::kDestinationTolerance, corners);
}

std::optional<vec3> NavSystem::samplePosition(vec3 pos, float maxDistance) {
    buildPending();
    if (!(maxDistance >= 0)) return std::nullopt;
    std::optional<vec3> best;
    float bestDist = kInfinity;
    for (auto& rt : surfaces_) {
        if (!rt->mesh) continue;
        if (auto loc = rt->mesh->nearest(pos, vec3(maxDistance))) {
            float d = distance(loc->position, pos);
            if (d <= maxDistance && d < bestDist) bestDist = d, best = loc->position;
        }
    }
    return best;
}

void NavSystem::forEachTriangle(const std::function<void(vec3, vec3, vec3)>& fn) {
    buildPending();
    for (auto& rt : surfaces_)
        if (rt->mesh) rt->mesh->forEachTriangle(fn);
}

const NavMesh* NavSystem::meshOf(const NavMeshSurface& surface) {
    buildPending();
    NavSurfaceRuntime* rt = runtimeOf(surface);
    return rt ? rt->mesh.get() : nullptr;
}

NavSurfaceRuntime* NavSystem::runtimeOf(const NavMeshSurface& surface) const {
    for (auto& rt : surfaces_)
        if (rt->surface.get() == &surface) return rt.get();
    return nullptr;
}

// ---- the frame ---------------------------------------------------------------------------

void NavSystem::afterUpdate() {
    // Bake the surfaces enabled since the last pass, and place the agents that were
    // enabled, moved by hand, or whose mesh came or went.
    for (auto& a : agents_)
        if (a) sync(*a);

    const float dt = world_.clock().deltaTime();
    if (dt <= 0) return;

    // Steer: hand each agent's settings and braking speed to its crowd, and its share of
    // the avoidance work: full for the agents near the view, a coarse one for the rest.
    const Camera* view = Camera::main(world_);
    const std::optional<vec3> focus = view ? std::optional<vec3>(view->transform().position()) : std::nullopt;
    const float fullWithin = focus ? fullAvoidanceReach(*focus) : kFullAvoidanceWithin;
    for (auto& a : agents_)
        if (a && a->state_.surface) configure(*a, focus, fullWithin, dt);

    // Move: one crowd step per surface.
    for (auto& rt : surfaces_)
        if (rt->crowd) rt->crowd->update(dt, nullptr);

    // Separate: no two agents end the frame inside each other.
    for (auto& rt : surfaces_)
        if (rt->crowd) separate(*rt);

    // Follow: entities to their crowd agents, turned toward their motion; arrivals end paths.
    for (auto& a : agents_)
        if (a && a->state_.surface) follow(*a, dt);
}

// The crowd's own push apart is a soft force that fades as agents slow down, and agents on
// one spot (spawned there, or sent to one point) have no direction to part in at all. So
// each overlapping pair of neighbours (the crowd has found them this step, a handful per
// agent) is pushed apart by its overlap, half each, a few rounds. Within a round the pushes
// are on the flat, each from where the last left it; at its end every agent pushed moves
// there along the mesh once, so walls and the mesh's rim stop it, and the next round
// parts again what they held together. After the first round only the pairs with one
// pushed in the round before can overlap again.
void NavSystem::separate(NavSurfaceRuntime& rt) {
    dtCrowd& crowd = *rt.crowd;
    const int count = crowd.getAgentCount();
    std::fill_n(rt.pushing.begin(), count, 0);
    for (int round = 0; round < kSeparationRounds; ++round) {
        bool overlapped = false;
        std::swap(rt.pushedBefore, rt.pushedNow);
        std::fill_n(rt.pushedNow.begin(), count, 0);
        for (int i = 0; i < count; ++i) {
            dtCrowdAgent* a = crowd.getEditableAgent(i);
            if (!a->active || a->state != DT_CROWDAGENT_STATE_WALKING) continue;
            for (int k = 0; k < a->nneis; ++k) {
                const int j = a->neis[k].idx;
                if (j <= i) continue;  // each pair once
                if (round > 0 && !rt.pushedBefore[i] && !rt.pushedBefore[j]) continue;  // as they were
                dtCrowdAgent* b = crowd.getEditableAgent(j);
                if (!b->active || b->state != DT_CROWDAGENT_STATE_WALKING) continue;
                const float apart = a->params.radius + b->params.radius;
                vec3 d = toVec(b->npos) - toVec(a->npos);
                d.y = 0;
                if (std::abs(toVec(b->npos).y - toVec(a->npos).y) > std::max(a->params.height, b->params.height))
                    continue;  // one above the other
                float dist = glm::length(d);
                if (dist >= apart - kSeparationSlack) continue;
                overlapped = true;
                if (dist < 1e-4f) {
                    // on one spot: part them along a direction of their own
                    const float angle = static_cast<float>(i * 7 + j * 13) * 0.61803f * 2 * glm::pi<float>();
                    d = vec3(std::cos(angle), 0, std::sin(angle));
                    dist = 0;
                } else {
                    d /= dist;
                }
                const vec3 push = d * ((apart + kSeparationGap - dist) * 0.5f);
                for (auto [at, ag, sign] : {std::tuple(i, a, -1.0f), std::tuple(j, b, 1.0f)}) {
                    if (!rt.pushing[at]) rt.pushing[at] = 1, rt.pushedFrom[at] = toVec(ag->npos);
                    ag->npos[0] += sign * push.x;
                    ag->npos[2] += sign * push.z;
                }
            }
        }
        if (!overlapped) break;
        for (int i = 0; i < count; ++i) {
            if (!rt.pushing[i]) continue;
            rt.pushing[i] = 0;
            dtCrowdAgent* a = crowd.getEditableAgent(i);
            const vec3 to = toVec(a->npos);
            std::copy_n(raw(rt.pushedFrom[i]), 3, a->npos);
            rt.pushedNow[i] = moveAlongMesh(rt, *a, to);
        }
    }
}

bool NavSystem::moveAlongMesh(NavSurfaceRuntime& rt, dtCrowdAgent& ag, vec3 to) {
    // along the corridor, so walls and the mesh's rim stop the push
    if (ag.corridor.getPathCount() == 0 || !ag.corridor.movePosition(raw(to), &rt.mesh->query(), &rt.mesh->filter()))
        return false;
    const float* at = ag.corridor.getPos();
    const bool moved = at[0] != ag.npos[0] || at[1] != ag.npos[1] || at[2] != ag.npos[2];
    std::copy_n(at, 3, ag.npos);
    return moved;
}

// ---- surfaces ----------------------------------------------------------------------------

void NavSystem::addSurface(NavMeshSurface& surface) {
    if (runtimeOf(surface)) return;
    auto rt = std::make_unique<NavSurfaceRuntime>();
    rt->surface = Ref<NavMeshSurface>(surface);
    surfaces_.push_back(std::move(rt));
}

void NavSystem::removeSurface(NavMeshSurface& surface) {
    NavSurfaceRuntime* rt = runtimeOf(surface);
    if (!rt) return;
    rebuildSurface(surface);  // takes its agents off first
    std::erase_if(surfaces_, [rt](const auto& p) { return p.get() == rt; });
}

void NavSystem::rebuildSurface(NavMeshSurface& surface) {
    NavSurfaceRuntime* rt = runtimeOf(surface);
    if (!rt) return;
    for (auto& a : agents_)
        if (a && a->state_.surface == rt) {
            detach(*a);
            a->state_.placementDue = true;  // another mesh, or this one rebuilt, may take it
        }
    rt->crowd.reset();
    rt->mesh.reset();
    rt->buildDue = true;
}

void NavSystem::buildPending() {
    for (auto& rt : surfaces_)
        if (rt->buildDue) build(*rt);
}

void NavSystem::build(NavSurfaceRuntime& rt) {
    rt.buildDue = false;
    NavMeshSurface& surface = *rt.surface;
    const std::string where = surface.entity().path();

    std::vector<vec3> verts;
    std::vector<int> tris;
    for (Collider* c : collidersUnder(surface.transform()))
        if (c->navigationStatic && !c->isTrigger) c->appendTriangles(verts, tris);
    if (tris.empty()) {
        world_.log().warning(where + ": NavMeshSurface has no navigation-static colliders to build from");
        return;
    }
    const NavBuildSettings settings = surface.buildSettings();
    rt.inputHash = navInputHash(verts, tris, settings);
    auto built = loadBaked(rt, where, settings);
    if (!built) built = NavMesh::build(verts, tris, settings);
    if (!built) {
        world_.log().error(where + ": NavMeshSurface build failed: " + built.error());
        return;
    }

    // Sized for the agents there are (those not yet on a mesh may land on this one), or
    // for the agent the mesh is cut for while there are none.
    float radius = 0;
    for (auto& a : agents_)
        if (a && a->state_.registered) radius = std::max(radius, std::max(a->radius, kMinRadius));
    if (radius == 0) radius = std::max(surface.agentRadius, kMinRadius);
    auto crowd = makeCrowd(**built, radius);
    if (!crowd) {
        world_.log().error(where + ": NavMeshSurface could not set up its crowd");
        return;
    }

    rt.mesh = std::move(*built);
    rt.crowdRadius = radius;
    rt.crowd = std::move(crowd);
    for (auto& a : agents_)
        if (a && !a->state_.surface) a->state_.placementDue = true;
}

// An agent wider than its crowd is set up for sets the crowd up again for it: the agents
// on it move over where they stand, at their pace, and plan again for where they went.
bool NavSystem::fitCrowd(NavSurfaceRuntime& rt, float radius) {
    if (radius <= rt.crowdRadius) return true;
    auto crowd = makeCrowd(*rt.mesh, radius);
    if (!crowd) {
        world_.log().error(rt.surface->entity().path() + ": NavMeshSurface could not set up its crowd for an agent " +
                           std::to_string(radius) + " m in radius");
        return false;
    }
    std::unique_ptr<dtCrowd, CrowdDeleter> old = std::move(rt.crowd);
    rt.crowd = std::move(crowd);
    rt.crowdRadius = radius;
    for (auto& a : agents_) {
        if (!a || a->state_.surface != &rt) continue;
        NavAgent::State& st = a->state_;
        const dtCrowdAgent* was = old->getAgent(st.crowdIndex);
        st.crowdIndex = rt.crowd->addAgent(was->npos, &was->params);  // as many places as before
        dtCrowdAgent* now = rt.crowd->getEditableAgent(st.crowdIndex);
        std::copy_n(was->vel, 3, now->vel);
        std::copy_n(was->dvel, 3, now->dvel);
        std::copy_n(was->nvel, 3, now->nvel);
        now->desiredSpeed = was->desiredSpeed;
        if (st.hasPath && !planPath(*a, st.destination)) {
            rt.crowd->resetMoveTarget(st.crowdIndex);
            st.hasPath = false;
        }
    }
    return true;
}

// A mesh baked at content build time for exactly these inputs; anything else is baked now.
Result<std::unique_ptr<NavMesh>> NavSystem::loadBaked(NavSurfaceRuntime& rt, const std::string& where,
                                                      const NavBuildSettings& settings) {
    const Content* content = world_.findService<Content>();
    const std::string file = navMeshFileName(rt.inputHash);
    if (!content) return Status::error("no content");
    auto loaded = loadNavMeshFile(content->locate(file), rt.inputHash, settings);
    if (loaded) return loaded;
    if (loaded.error() == "missing")
        world_.log().info(where + ": no baked nav mesh for its inputs (" + file + "); baking it");
    else
        world_.log().warning(where + ": baked nav mesh " + file + " is " + loaded.error() + "; baking it");
    return loaded;
}

Status NavSystem::saveBaked(const NavMeshSurface& surface) {
    buildPending();
    NavSurfaceRuntime* rt = runtimeOf(surface);
    if (!rt || !rt->mesh) return Status::error(surface.entity().path() + ": no nav mesh to save");
    const Content* content = world_.findService<Content>();
    if (!content) return Status::error("no content root to save into");
    return saveNavMeshFile(content->locate(navMeshFileName(rt->inputHash)), *rt->mesh, rt->inputHash);
}

std::string NavSystem::bakedFileOf(const NavMeshSurface& surface) {
    buildPending();
    NavSurfaceRuntime* rt = runtimeOf(surface);
    return rt && rt->mesh ? navMeshFileName(rt->inputHash) : std::string();
}

// ---- agents ------------------------------------------------------------------------------

void NavSystem::addAgent(NavAgent& agent) {
    agent.state_ = {};
    agent.state_.registered = true;
    agent.state_.placementDue = true;
    agents_.push_back(Ref<NavAgent>(agent));
    nearView_.reserve(agents_.capacity());  // the frame pass never grows it
}

void NavSystem::removeAgent(NavAgent& agent) {
    detach(agent);
    agent.state_.registered = false;
    agent.state_.placementDue = false;
    std::erase_if(agents_, [&agent](const Ref<NavAgent>& r) { return r.get() == &agent || !r; });
}

void NavSystem::sync(const NavAgent& agent) {
    buildPending();
    NavAgent::State& st = agent.state_;
    if (!st.registered) return;
    const vec3 pos = agent.transform().position();
    const bool moved = distance(pos, st.placedAt) > kMovedByHand;
    if (st.surface && moved) {
        const bool hadPath = st.hasPath;
        const vec3 goal = st.destination;
        if (place(agent, pos) && hadPath) planPath(agent, goal);
    } else if (!st.surface && (st.placementDue || moved)) {
        place(agent, pos);
    }
}

std::optional<NavSystem::Placement> NavSystem::findPlacement(vec3 pos) const {
    // The nearest mesh within the tolerance takes it.
    const vec3 tol = NavAgent::kPlaceTolerance;
    std::optional<Placement> best;
    float bestDist = kInfinity;
    for (auto& rt : surfaces_) {
        if (!rt->crowd) continue;
        auto loc = rt->mesh->nearest(pos, tol);
        if (!loc) continue;
        vec3 d = glm::abs(loc->position - pos);
        if (d.x > tol.x || d.y > tol.y || d.z > tol.z) continue;
        float dist = glm::length(loc->position - pos);
        if (dist < bestDist) bestDist = dist, best = Placement{rt.get(), loc->position};
    }
    return best;
}

bool NavSystem::place(const NavAgent& agent, vec3 pos) {
    NavAgent::State& st = agent.state_;
    detach(agent);
    st.placementDue = false;
    st.placedAt = pos;
    auto spot = findPlacement(pos);
    return spot && attach(agent, *spot);
}

bool NavSystem::attach(const NavAgent& agent, const Placement& spot) {
    NavAgent::State& st = agent.state_;
    NavSurfaceRuntime* best = spot.surface;
    vec3 at = spot.position;
    dtCrowdAgentParams params{};
    params.radius = std::max(agent.radius, kMinRadius);
    params.height = best->mesh->settings().agentHeight;
    params.collisionQueryRange = params.radius * kQueryRadii;
    params.pathOptimizationRange = params.radius * 30;
    params.separationWeight = 2;
    params.updateFlags = kMovingFlags;
    int index = fitCrowd(*best, params.radius) ? best->crowd->addAgent(raw(at), &params) : -1;
    if (index < 0) {
        world_.log().error(agent.entity().path() + ": NavAgent cannot join the crowd of " +
                           best->surface->entity().path() + ", which holds " + std::to_string(kMaxAgentsPerCrowd) +
                           " agents already");
        return false;
    }
    st.surface = best;
    st.crowdIndex = index;
    st.placedAt = at;
    agent.transform().setPosition(at);
    return true;
}

void NavSystem::detach(const NavAgent& agent) {
    NavAgent::State& st = agent.state_;
    if (st.surface && st.surface->crowd && st.crowdIndex >= 0) st.surface->crowd->removeAgent(st.crowdIndex);
    st.surface = nullptr;
    st.crowdIndex = -1;
    st.hasPath = false;
}

NavPathStatus NavSystem::planPath(const NavAgent& agent, vec3 target) {
    NavAgent::State& st = agent.state_;
    NavMesh& mesh = *st.surface->mesh;
    dtCrowdAgent* ag = st.surface->crowd->getEditableAgent(st.crowdIndex);

    NavLocation goal;
    const NavPathStatus located = mesh.locateGoal(target, NavAgent::kDestinationTolerance, goal);
    if (!located) return located;
    NavLocation start{toVec(ag->npos), ag->corridor.getFirstPoly()};
    if (start.poly == 0) {
        auto here = mesh.nearest(start.position, NavAgent::kPlaceTolerance);
        if (!here) return NavPathStatus{NavPathStatus::NoStart};
        start = *here;
    }
    const NavMesh::PolygonPath path = mesh.polygonPath(start, goal);
    NavPathStatus found = path.status;
    if (!found) return found;
    if (located.goalOffMesh) {
        found.kind = NavPathStatus::Partial;
        found.goalOffMesh = true;
    }

    // Hand the path straight to the agent's corridor, as the crowd itself does when its own
    // search finishes, so that it moves this frame. A path longer than the corridor is cut;
    // the crowd plans the rest when it nears the cut.
    const int n = std::min(static_cast<int>(path.polys.size()), kCrowdPathPolys);
    ag->corridor.reset(start.poly, ag->npos);
    ag->corridor.setCorridor(raw(goal.position), path.polys.data(), n);
    ag->boundary.reset();
    ag->partial = found.kind == NavPathStatus::Partial;
    ag->targetRef = goal.poly;
    std::copy_n(raw(goal.position), 3, ag->targetPos);
    ag->targetPathqRef = DT_PATHQ_INVALID;
    ag->targetReplan = false;
    ag->targetReplanTime = 0;
    ag->targetState = DT_CROWDAGENT_TARGET_VALID;

    st.hasPath = true;
    st.destination = goal.position;
    return found;
}

bool NavSystem::isOnNavMesh(const NavAgent& agent) {
    sync(agent);
    return agent.state_.surface != nullptr;
}

NavPathStatus NavSystem::setDestination(const NavAgent& agent, vec3 target) {
    sync(agent);
    NavAgent::State& st = agent.state_;
    if (!st.surface) {
        world_.log().warning(agent.entity().path() + ": NavAgent.setDestination on an agent that is " +
                             (st.registered ? "not on a nav mesh" : "disabled"));
        st.pathStatus = NavPathStatus{NavPathStatus::NoStart};
        resetPath(agent);
        return st.pathStatus;
    }
    st.pathStatus = planPath(agent, target);
    if (st.pathStatus) {
        st.failureLogged = false;
        return st.pathStatus;
    }
    // A soldier that cannot move says why, once until an order of its finds a path again
    // (its orders come again every few tenths of a second).
    if (!st.failureLogged)
        world_.log().warning(agent.entity().path() + ": NavAgent cannot move to (" + std::to_string(target.x) + ", " +
                             std::to_string(target.y) + ", " + std::to_string(target.z) +
                             "): " + st.pathStatus.describe());
    st.failureLogged = true;
    // An order that cannot be carried out cancels the one before it.
    resetPath(agent);
    return st.pathStatus;
}

void NavSystem::resetPath(const NavAgent& agent) {
    NavAgent::State& st = agent.state_;
    if (st.surface) st.surface->crowd->resetMoveTarget(st.crowdIndex);
    st.hasPath = false;
}

bool NavSystem::warp(const NavAgent& agent, vec3 position) {
    buildPending();
    if (!agent.state_.registered) {
        world_.log().warning(agent.entity().path() + ": NavAgent.warp on a disabled agent");
        return false;
    }
    auto spot = findPlacement(position);
    if (!spot) return false;
    detach(agent);
    return attach(agent, *spot);
}

float NavSystem::remainingDistance(const NavAgent& agent) {
    sync(agent);
    if (!agent.state_.surface || !agent.state_.hasPath) return 0;
    return distanceLeft(agent, true);
}

vec3 NavSystem::velocity(const NavAgent& agent) {
    const NavAgent::State& st = agent.state_;
    if (!st.surface) return vec3(0);
    return toVec(st.surface->crowd->getAgent(st.crowdIndex)->vel);
}

float NavSystem::distanceLeft(const NavAgent& agent, bool exact) {
    NavSurfaceRuntime& rt = *agent.state_.surface;
    dtCrowdAgent* ag = rt.crowd->getEditableAgent(agent.state_.crowdIndex);
    vec3 at = toVec(ag->npos);
    const vec3 target = toVec(ag->targetPos);

    // The crowd keeps the next few corners; past them the straight line to the target is a
    // lower bound, which is all the steering needs until the agent is close.
    float cornerVerts[kExactCorners * 3];
    unsigned char cornerFlags[kExactCorners];
    dtPolyRef cornerPolys[kExactCorners];
    int n = ag->ncorners;
    const float* verts = ag->cornerVerts;
    const unsigned char* flags = ag->cornerFlags;
    if (exact || n == 0) {
        n = ag->corridor.findCorners(cornerVerts, cornerFlags, cornerPolys, kExactCorners, &rt.mesh->query(),
                                     &rt.mesh->filter());
        verts = cornerVerts;
        flags = cornerFlags;
    }
    if (n == 0) return distance(at, target);
    float sum = 0;
    for (int i = 0; i < n; ++i) {
        vec3 c = toVec(&verts[i * 3]);
        sum += distance(at, c);
        at = c;
    }
    if (!(flags[n - 1] & DT_STRAIGHTPATH_END)) sum += distance(at, target);
    return sum;
}

// How far from the view an agent steers finely: kFullAvoidanceWithin, or nearer when more
// than kFullAvoidanceBudget agents stand that close.
float NavSystem::fullAvoidanceReach(vec3 focus) {
    nearView_.clear();
    for (auto& a : agents_)
        if (a && a->state_.surface) {
            const float d = distance(a->transform().position(), focus);
            if (d <= kFullAvoidanceWithin) nearView_.push_back(d);
        }
    if (nearView_.size() <= kFullAvoidanceBudget) return kFullAvoidanceWithin;
    const auto cut = nearView_.begin() + static_cast<std::ptrdiff_t>(kFullAvoidanceBudget - 1);
    std::nth_element(nearView_.begin(), cut, nearView_.end());
    return *cut;
}

// How far a moving agent looks for neighbours and walls this step. The crowd steers round
// the six nearest at most, so once it found the `nearest` it steers round the last step it
// looks just past the farthest of them, by a step at its pace (one that overtakes them
// from farther out is found the step after), though never nearer than it could run into
// one soon at its pace; with fewer in reach, as far as ever. In a dense crowd that keeps
// the search to the few that matter.
float NavSystem::queryRange(const dtCrowdAgent& ag, int nearest, float radius, float speed, float fullRange,
                             float dt) {
    if (ag.nneis < nearest) return fullRange;
    const float last = std::sqrt(ag.neis[nearest - 1].dist);  // the crowd keeps it squared
    const float pace = std::max(speed, glm::length(toVec(ag.vel)));
    const float past = last + kQuerySlack + pace * dt;
    const float least = 2 * radius + pace * kQueryLead;
    return std::min(fullRange, std::max(past, least));
}

void NavSystem::configure(const NavAgent& agent, std::optional<vec3> focus, float fullWithin, float dt) {
    const NavAgent::State& st = agent.state_;
    const float radius = std::max(agent.radius, kMinRadius);
    if (!fitCrowd(*st.surface, radius)) return;
    dtCrowd& crowd = *st.surface->crowd;
    dtCrowdAgentParams params = crowd.getAgent(st.crowdIndex)->params;
    params.radius = radius;
    const bool far = focus && distance(agent.transform().position(), *focus) > fullWithin;
    const float fullRange = params.radius * (far ? kFarQueryRadii : kQueryRadii);
    params.obstacleAvoidanceType = far ? kCoarseAvoidance : kFullAvoidance;
    params.pathOptimizationRange = params.radius * 30;
    params.maxAcceleration = std::max(agent.acceleration, 0.0f);

    float speed = 0;
    if (st.hasPath && !agent.isStopped) {
        speed = std::max(agent.speed, 0.0f);
        // Brake so as to halt at the stopping distance; closer in, Detour's own slow-down
        // toward the goal takes over.
        if (agent.stoppingDistance > 0 && params.maxAcceleration > 0) {
            const float brakingDistance = speed * speed / (2 * params.maxAcceleration);
            float left = distanceLeft(agent, false) - agent.stoppingDistance;
            if (left < brakingDistance) left = distanceLeft(agent, true) - agent.stoppingDistance;
            speed = std::min(speed, std::sqrt(2 * params.maxAcceleration * std::max(left, 0.0f)));
        }
    }
    params.maxSpeed = speed;
    // An agent the crowd will not move this step (held still, or idle with nothing left of
    // its last pace) comes out of avoidance and separation at zero speed either way, so
    // it skips them: most of a fight's soldiers stand and shoot.
    const dtCrowdAgent* ag = crowd.getAgent(st.crowdIndex);
    const bool still = ag->targetState == DT_CROWDAGENT_TARGET_NONE ? ag->desiredSpeed == 0 : speed == 0;
    params.updateFlags = still ? kStillFlags : far ? kFarMovingFlags : kMovingFlags;
    // Held still, it needs to find only those it overlaps, which the crowd and the
    // separation push it away from.
    const int nearest = far ? kFarNeighbours : kNeighbours;
    params.collisionQueryRange = still ? params.radius + st.surface->crowdRadius + kStillQuerySlack
                                       : queryRange(*ag, nearest, params.radius, speed, fullRange, dt);
    crowd.updateAgentParameters(st.crowdIndex, &params);
}

void NavSystem::follow(const NavAgent& agent, float dt) {
    NavAgent::State& st = agent.state_;
    const dtCrowdAgent* ag = st.surface->crowd->getAgent(st.crowdIndex);

    const vec3 pos = toVec(ag->npos);
    if (pos != st.placedAt) {
        agent.transform().setPosition(pos);
        st.placedAt = pos;
    }

    // Turn the yaw toward the motion, no faster than angularSpeed.
    const vec2 flat(ag->vel[0], ag->vel[2]);
    if (glm::length(flat) > kTurnMinSpeed) {
        const vec3 f = agent.transform().forward();
        const float yaw = glm::degrees(std::atan2(f.x, f.z));
        const float want = glm::degrees(std::atan2(flat.x, flat.y));
        const float turn = floatRemainder(want - yaw + 540.0f, 360.0f) - 180.0f;
        const float maxTurn = std::max(agent.angularSpeed, 0.0f) * dt;
        agent.transform().setRotation(eulerToQuat({0, yaw + std::clamp(turn, -maxTurn, maxTurn), 0}));
    }

    // Arrival ends the path.
    if (!st.hasPath) return;
    if (ag->targetState == DT_CROWDAGENT_TARGET_FAILED || ag->targetState == DT_CROWDAGENT_TARGET_NONE) {
        st.hasPath = false;
        return;
    }
    float arrive = std::max(agent.stoppingDistance, kArriveSlack);
    // A partial path ends on the mesh's rim, which the crowd keeps the agent a radius from.
    if (st.pathStatus.kind == NavPathStatus::Partial) arrive = std::max(arrive, agent.radius);
    if (distanceLeft(agent, false) <= arrive && distanceLeft(agent, true) <= arrive) resetPath(agent);
}

} // namespace sk
