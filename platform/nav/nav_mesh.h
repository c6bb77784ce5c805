#pragma once
// A baked nav mesh: Recast turns world-space triangles into walkable polygons, Detour
// answers queries on them. Failures come back as values: a build that finds nothing to
// walk on is an error with the reason, a path query says how far it got (NavPathStatus).

#include <DetourNavMesh.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/status.h"
#include "platform/nav/nav_build_settings.h"

class dtNavMeshQuery;
class dtQueryFilter;

namespace sk {

// A point on the mesh and the polygon it lies in.
struct NavLocation {
    vec3 position{0};
    dtPolyRef poly = 0;
};

// How a path query came out, with Detour's own status of the search as the detail.
struct NavPathStatus {
    enum Kind : std::uint8_t {
        Complete,  // the path ends at the goal
        Partial,   // the goal cannot be reached: the path ends at the reachable point nearest it
        NoStart,   // no mesh near the start
        NoGoal,    // no mesh anywhere near the goal
        Failed,    // the search itself failed (see detail)
    };
    Kind kind = Failed;
    bool goalOffMesh = false;  // Partial: the goal lies off the mesh, not beyond a gap in it
    dtStatus detail = 0;       // Detour's status bits: DT_PARTIAL_RESULT, DT_OUT_OF_NODES, ...

    // A path to walk, whole or partial.
    explicit operator bool() const { return kind == Complete || kind == Partial; }
    bool complete() const { return kind == Complete; }
    // "partial: the goal is off the mesh", "no start: ...", with Detour's detail.
    std::string describe() const;
};

// A path's corners, start and end included, and how it came out.
struct NavPath {
    NavPathStatus status;
    std::vector<vec3> corners;
    explicit operator bool() const { return static_cast<bool>(status); }
};

class NavMesh {
public:
    // Raise whenever build() bakes the same triangles differently: baked files carry it in
    // the hash of their inputs, so those of an older bake read as stale.
    static constexpr std::uint32_t kBakeVersion = 2;  // 2: layer regions

    // Triangles are three indices each into `verts`; faces whose cross(b - a, c - a) points
    // up within the slope limit are walkable, the rest only block.
    static Result<std::unique_ptr<NavMesh>> build(std::span<const vec3> verts, std::span<const int> tris,
                                                  const NavBuildSettings& settings);
    // A mesh of tiles baked before (NavMesh::tiles of another mesh, Detour's own format),
    // checked by Detour as it takes them in.
    struct Tiles {
        dtNavMeshParams params{};
        std::vector<std::vector<unsigned char>> data;
    };
    static Result<std::unique_ptr<NavMesh>> fromTiles(const Tiles& tiles, const NavBuildSettings& settings);
    Tiles tiles() const;

    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    const NavBuildSettings& settings() const { return settings_; }
    int polygonCount() const;

    // How far a goal off the mesh may lie from it for a path to lead to the foot of it (a
    // shot heard from a roof): a building's height, and the half of its width.
    static constexpr vec3 kGoalReach{12.0f, 30.0f, 12.0f};

    // The mesh point nearest to `pos` inside the box pos ± halfExtents.
    std::optional<NavLocation> nearest(vec3 pos, vec3 halfExtents) const;
    // The goal of a path: the mesh point nearest `to` within halfExtents or, failing that,
    // within kGoalReach (the status says which: goalOffMesh). NoGoal when neither finds one.
    NavPathStatus locateGoal(vec3 to, vec3 halfExtents, NavLocation& goal) const;
    // Polygons from one location to another, in the mesh's own buffer (good until its next
    // path query). When the goal cannot be reached (another island, or the search ran out
    // of room) the path is Partial: `to` is moved to the point nearest it on the last polygon.
    struct PolygonPath {
        NavPathStatus status;
        std::span<const dtPolyRef> polys;
    };
    PolygonPath polygonPath(const NavLocation& from, NavLocation& to) const;
    // Corners of the straight path along a polygon path, start and end included, into
    // `corners` (replaced; it keeps its capacity).
    void straightPath(vec3 from, vec3 to, std::span<const dtPolyRef> polys, std::vector<vec3>& corners) const;
    // Corners from the mesh point nearest `from` to the one nearest `to` (or, partial, to
    // the reachable point nearest it), into `corners`; empty unless the status is a path.
    NavPathStatus findPath(vec3 from, vec3 to, vec3 halfExtents, std::vector<vec3>& corners) const;
    // The same from a start already found on this mesh.
    NavPathStatus findPath(const NavLocation& start, vec3 to, vec3 halfExtents, std::vector<vec3>& corners) const;
    NavPath findPath(vec3 from, vec3 to, vec3 halfExtents) const;

    // Every triangle of the detail mesh, in world space: what the map picture draws.
    void forEachTriangle(const std::function<void(vec3, vec3, vec3)>& fn) const;

    dtNavMesh& detour() const { return *mesh_; }
    dtNavMeshQuery& query() const { return *query_; }
    const dtQueryFilter& filter() const { return *filter_; }

private:
    NavMesh() = default;
    Status makeQuery();

    NavBuildSettings settings_;
    dtNavMesh* mesh_ = nullptr;
    dtNavMeshQuery* query_ = nullptr;
    std::unique_ptr<dtQueryFilter> filter_;
    // Path queries' scratch, made once: a query fills only what it finds.
    std::unique_ptr<dtPolyRef[]> polys_;
    std::unique_ptr<float[]> corners_;
};

} // namespace sk
