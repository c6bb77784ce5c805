#pragma once
// A baked nav mesh: Recast turns world-space triangles into walkable polygons, Detour
// answers queries on them. Failures come back as values: a build that finds nothing to
// walk on is an error with the reason, a query that finds no mesh is an empty optional.

#include <DetourNavMesh.h>

#include <functional>
#include <memory>
#include <optional>
#include <span>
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

class NavMesh {
public:
    // Triangles are three indices each into `verts`; faces whose cross(b - a, c - a) points
    // up within the slope limit are walkable, the rest only block.
    static Result<std::unique_ptr<NavMesh>> build(std::span<const vec3> verts, std::span<const int> tris,
                                                  const NavBuildSettings& settings);
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    const NavBuildSettings& settings() const { return settings_; }
    int polygonCount() const;

    // The mesh point nearest to `pos` inside the box pos ± halfExtents.
    std::optional<NavLocation> nearest(vec3 pos, vec3 halfExtents) const;
    // Polygons from one location to another; empty when the goal cannot be reached (the
    // search ends on another island or runs out of room).
    std::optional<std::vector<dtPolyRef>> polygonPath(const NavLocation& from, const NavLocation& to) const;
    // Corners of the straight path along a polygon path, start and end included.
    std::vector<vec3> straightPath(vec3 from, vec3 to, std::span<const dtPolyRef> polys) const;
    // Corners from the mesh point nearest `from` to the one nearest `to`.
    std::optional<std::vector<vec3>> findPath(vec3 from, vec3 to, vec3 halfExtents) const;

    // Every triangle of the detail mesh, in world space: what the map picture draws.
    void forEachTriangle(const std::function<void(vec3, vec3, vec3)>& fn) const;

    dtNavMesh& detour() const { return *mesh_; }
    dtNavMeshQuery& query() const { return *query_; }
    const dtQueryFilter& filter() const { return *filter_; }

private:
    NavMesh() = default;

    NavBuildSettings settings_;
    dtNavMesh* mesh_ = nullptr;
    dtNavMeshQuery* query_ = nullptr;
    std::unique_ptr<dtQueryFilter> filter_;
};

} // namespace sk
