#pragma once
// The navigation service (world.service<NavSystem>()): it holds the mesh of every enabled
// NavMeshSurface and moves every enabled NavAgent over them.
//
// Meshes are baked lazily: a surface enabled in a frame is built at the first query or
// frame pass after it, so colliders switched on together with it (its children, later in
// the same scene file) are part of the bake. A mesh baked at content build time for the
// same inputs (nav_mesh_file.h, written by `skirmish bake-nav`) is loaded instead; a
// missing, stale or corrupt file is logged and the mesh baked.
//
// Agents move in afterUpdate(), after the per-frame calls of step 4 and before routines
// resume: an order given in update() moves the agent in the same frame, one given from a
// routine in the next. Movement uses the scaled frame time, so time scale 0 freezes every
// agent. Each surface has its own crowd (DetourCrowd), which keeps the agents on it out of
// each other's way, and at the end of each step no two agents on it stand closer than
// their radii allow (where the mesh leaves them room); an agent never crosses from one
// surface's mesh to another's. Avoidance is fine for the agents near the main camera, at
// most a fixed number of the nearest, and coarse for the rest (fewer samples, round fewer
// neighbours), and each agent's search for neighbours reaches only a little past those it
// steers round, so a crowd that gathers round the player costs per agent about what a
// scattered one does.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/world.h"
#include "platform/nav/nav_mesh.h"

struct dtCrowdAgent;

namespace sk {

class NavAgent;
class NavMeshSurface;
struct NavSurfaceRuntime;

class NavSystem final : public WorldService {
public:
    explicit NavSystem(World& world);
    ~NavSystem() override;

    // Corners of the straight path between the mesh points nearest `from` and `to`, start
    // and end included, on the mesh nearest `from`. A goal that cannot be reached (off the
    // mesh, or beyond a gap in it) gives the Partial path to the reachable point nearest it.
    NavPath findPath(vec3 from, vec3 to);
    // The same into `corners` (replaced; it keeps its capacity).
    NavPathStatus findPath(vec3 from, vec3 to, std::vector<vec3>& corners);
    // The nearest mesh point within maxDistance of pos, over every mesh.
    std::optional<vec3> samplePosition(vec3 pos, float maxDistance);
    // Every triangle of every built mesh, for the map picture.
    void forEachTriangle(const std::function<void(vec3, vec3, vec3)>& fn);
    // The mesh of an enabled surface; null while it has none (nothing to build from, or the
    // build failed, which is logged).
    const NavMesh* meshOf(const NavMeshSurface& surface);
    // Writes the surface's mesh under the content root, named after its inputs, for later
    // loads to find; and that name ("navmesh/....navmesh"), empty while it has no mesh.
    Status saveBaked(const NavMeshSurface& surface);
    std::string bakedFileOf(const NavMeshSurface& surface);

    void afterUpdate() override;

private:
    friend class NavMeshSurface;
    friend class NavAgent;

    // Surfaces (called by NavMeshSurface).
    void addSurface(NavMeshSurface& surface);
    void removeSurface(NavMeshSurface& surface);
    void rebuildSurface(NavMeshSurface& surface);

    // Agents (called by NavAgent).
    void addAgent(NavAgent& agent);
    void removeAgent(NavAgent& agent);
    bool isOnNavMesh(const NavAgent& agent);
    NavPathStatus setDestination(const NavAgent& agent, vec3 target);
    void resetPath(const NavAgent& agent);
    bool warp(const NavAgent& agent, vec3 position);
    float remainingDistance(const NavAgent& agent);
    vec3 velocity(const NavAgent& agent);

    // Frame passes and their parts.
    void buildPending();
    void build(NavSurfaceRuntime& rt);
    bool fitCrowd(NavSurfaceRuntime& rt, float radius);
    Result<std::unique_ptr<NavMesh>> loadBaked(NavSurfaceRuntime& rt, const std::string& where,
                                               const NavBuildSettings& settings);
    void sync(const NavAgent& agent);
    struct Placement {
        NavSurfaceRuntime* surface;
        vec3 position;
    };
    std::optional<Placement> findPlacement(vec3 position) const;
    bool place(const NavAgent& agent, vec3 position);
    bool attach(const NavAgent& agent, const Placement& spot);
    void detach(const NavAgent& agent);
    NavPathStatus planPath(const NavAgent& agent, vec3 target);
    float fullAvoidanceReach(vec3 focus);
    static float queryRange(const dtCrowdAgent& ag, int nearest, float radius, float speed, float fullRange, float dt);
    void configure(const NavAgent& agent, std::optional<vec3> focus, float fullWithin, float dt);
    void follow(const NavAgent& agent, float dt);
    void separate(NavSurfaceRuntime& rt);
    bool moveAlongMesh(NavSurfaceRuntime& rt, dtCrowdAgent& ag, vec3 to);
    float distanceLeft(const NavAgent& agent, bool exact);
    NavSurfaceRuntime* runtimeOf(const NavMeshSurface& surface) const;

    World& world_;
    std::vector<std::unique_ptr<NavSurfaceRuntime>> surfaces_;
    std::vector<Ref<NavAgent>> agents_;
    std::vector<float> nearView_;  // scratch of the frame pass: distances from the view
};

} // namespace sk
