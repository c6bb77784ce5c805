/*
 * Turns level triangles into a Detour nav mesh and answers path queries on it. A build checks its
 * input, derives one Recast configuration, bakes the grid as one tile or several on worker
 * threads, and hands the finished tiles to Detour; loading saved tiles skips the bake, and both
 * ways end by setting up the query. A path query snaps its ends to the mesh, finds the polygons
 * between them, then pulls a straight line of corners through those. The path queries are const
 * yet share one Detour query object and two scratch buffers, so two of them must not run at once
 * on the same mesh.
 */
#include "platform/nav/nav_mesh.h"

#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <sched.h>
#include <exception>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include "platform/core/compat.h"
#include "platform/nav/nav_floats.h"
#include <vector>

namespace sk {

using nav::raw;

namespace {

// raw(verts[0]) is passed on as the start of one flat float array; any padding in vec3 would shift
// every vertex after the first.
static_assert(sizeof(vec3) == 3 * sizeof(float), "Recast reads vertices as packed float triples");

// The search's node pool. A search that uses it up stops early with DT_OUT_OF_NODES and yields a
// partial path.
constexpr int kQueryNodes = 4096;
// Sizes polys_. A longer path is cut here, so its last polygon is not the goal's and polygonPath
// reports it as Partial.
constexpr int kMaxPathPolys = 1024;
constexpr int kMaxCorners = 256;

// Detour packs no polygon with more than DT_VERTS_PER_POLYGON corners, which is 6.
constexpr int kVertsPerPoly = 6;
// bakeTile stamps this on walkable polygons and the filter in makeQuery asks for it. Saved tiles
// carry it too, so a new value would hide their polygons from queries.
constexpr unsigned short kWalkFlag = 1;
// A level up to this many cells a side is baked as one tile; a larger one is cut into even
// tiles no larger than this, baked side by side on worker threads. On one thread the
// tiles cost about what one big tile would: their borders are baked twice, but the region
// flood, whose cost grows with the widest open space it fills, gets cheaper.
constexpr int kTileCells = 128;
// Detour's 32-bit polygon references share 22 bits between the tile and the polygon.
constexpr int kMaxTileBits = 14;
// No level has more cells a side than this many tiles in a row could hold.
constexpr int kMaxGridSide = (1 << kMaxTileBits) * kTileCells;

// Recast reports through its context; keep the errors for the build's message.
class BuildContext final : public rcContext {
public:
    std::string errors;

protected:
    // Several errors from one step are joined with "; ", and fail() appends them to the step's
    // name.
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        if (category != RC_LOG_ERROR) return;
        if (!errors.empty()) errors += "; ";
        errors.append(msg, static_cast<std::size_t>(len));
    }
};

// The overload for the pointer's type picks the matching Recast free function, so one deleter
// serves all the intermediate results.
struct RecastDeleter {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
template <class T>
using RecastPtr = std::unique_ptr<T, RecastDeleter>;

Status fail(const char* step, const BuildContext& ctx) {
    std::string msg = std::string(step) + " failed";
    if (!ctx.errors.empty()) msg += ": " + ctx.errors;
    return Status::error(msg);
}

Status checkSettings(const NavBuildSettings& s) {
    // The tests are written as !(a > b) so that a NaN, which compares false with everything, is
    // refused too.
    if (!(s.cellSize > 0) || !(s.cellHeight > 0)) return Status::error("cell size and cell height must be above 0");
    if (!(s.agentRadius >= 0) || !(s.agentMaxClimb >= 0)) return Status::error("agent radius and climb must not be negative");
    // Keeps walkableHeight, rounded up in build, at 3 cells or more, the least Recast accepts.
    if (!(s.agentHeight >= 3 * s.cellHeight)) return Status::error("agent height must be at least three cell heights");
    if (!(s.agentMaxSlope >= 0 && s.agentMaxSlope < 90)) return Status::error("max slope must be in [0, 90) degrees");
    if (s.agentRadius / s.cellSize >= 255 || s.agentHeight / s.cellHeight >= 255)
        return Status::error("agent too large for the cell size");
    return {};
}

// The level's triangles, with what the bake of every tile reads from them.
struct Geometry {
    // Borrowed from build's arguments, like tris; the worker threads share all of this and only
    // read it.
    const float* verts = nullptr;
    int vertCount = 0;
    std::span<const int> tris;
    std::vector<unsigned char> areas;  // per triangle: walkable or not, by slope
    std::vector<float> extents;        // per triangle: min x, min z, max x, max z
};

// Detour allocates tile data with its own allocator, so it has to go back through dtFree rather
// than delete.
struct DetourData {
    void operator()(unsigned char* p) const { dtFree(p); }
};
struct TileData {
    std::unique_ptr<unsigned char, DetourData> data;  // empty: nothing walkable in the tile
    int size = 0;
};

// Bakes one tile: `cfg` covers the tile and its border (cfg.borderSize cells each side,
// which are baked so that the edges match the neighbours' and then cut away).
Result<TileData> bakeTile(const rcConfig& cfg, const Geometry& g, int tileX, int tileY, const NavBuildSettings& s) {
    // One context per tile: tiles bake at the same time, and their errors must not mix.
    BuildContext ctx;

    // Only the triangles that reach into the tile.
    std::vector<int> tris;
    std::vector<unsigned char> areas;
    const std::size_t triCount = g.tris.size() / 3;
    for (std::size_t t = 0; t < triCount; ++t) {
        const float* e = &g.extents[t * 4];
        // Slots 1 and 3 of the extents are z, hence the bounds' index 2. A triangle that only
        // touches the edge is kept, and height is not tested.
        if (e[0] > cfg.bmax[0] || e[2] < cfg.bmin[0] || e[1] > cfg.bmax[2] || e[3] < cfg.bmin[2]) continue;
        // The indices still point into the whole vertex array, which is why all vertices are
        // passed to the rasteriser. Triangles and areas are added together to stay in step.
        tris.insert(tris.end(), &g.tris[t * 3], &g.tris[t * 3] + 3);
        areas.push_back(g.areas[t]);
    }
    if (tris.empty()) return TileData{};

    // Rasterise: walkable faces by slope, everything else as solid.
    RecastPtr<rcHeightfield> solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return fail("heightfield", ctx);
#if SKIRMISH_RECAST_RASTERIZE_VOID  // an older Recast, which cannot fail here
    // The climb is the merge threshold here: where spans overlap and their tops lie this close,
    // the merged span keeps the walkable mark.
    rcRasterizeTriangles(&ctx, g.verts, g.vertCount, tris.data(), areas.data(), static_cast<int>(areas.size()), *solid,
                         cfg.walkableClimb);
#else
    if (!rcRasterizeTriangles(&ctx, g.verts, g.vertCount, tris.data(), areas.data(), static_cast<int>(areas.size()),
                              *solid, cfg.walkableClimb))
        return fail("rasterising", ctx);
#endif

    // Filter: steps stay walkable, ledges and low ceilings do not.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    // Runs after the pass above, which can turn spans walkable; this one then clears those that
    // border too deep a drop.
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    // Regions: erode by the agent radius, then split the open space into regions, layer by
    // layer: a third cheaper than the watershed split, which needs a distance field first,
    // and as good for levels of floors, boxes and ramps.
    RecastPtr<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
        return fail("compacting", ctx);
    // The compact field replaces the solid one. Freeing it now keeps the peak memory down while
    // several tiles bake at once.
    solid.reset();
    // From here on the agent counts as a point: its radius has been taken off the edges of the
    // walkable area.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return fail("eroding", ctx);
    // The border cells get regions of their own kind, which the contours leave out; that is where
    // the border is cut away.
    if (!rcBuildLayerRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea)) return fail("regions", ctx);

    // Polygons: trace region outlines, make convex polygons, add the height detail.
    RecastPtr<rcContourSet> contours(rcAllocContourSet());
    if (!contours || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours))
        return fail("contours", ctx);
    RecastPtr<rcPolyMesh> pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *pmesh)) return fail("polygons", ctx);
    RecastPtr<rcPolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
    // The height detail is sampled from the compact field, so chf has to live until this step.
    if (!dmesh ||
        !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
        return fail("detail mesh", ctx);
    // Detour refuses to pack a tile without polygons, so an empty one returns here as a success
    // without data.
    if (pmesh->npolys == 0) return TileData{};
    for (int i = 0; i < pmesh->npolys; ++i) pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;

    dtNavMeshCreateParams params{};
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = pmesh->flags;
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    params.detailMeshes = dmesh->meshes;
    params.detailVerts = dmesh->verts;
    params.detailVertsCount = dmesh->nverts;
    params.detailTris = dmesh->tris;
    params.detailTriCount = dmesh->ntris;
    // These three are in world units, unlike the cell counts of the same names in cfg.
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentMaxClimb;
    // Detour places the tile and finds its neighbours by these grid coordinates; its y runs along
    // world z.
    params.tileX = tileX;
    params.tileY = tileY;
    // The bounds come from the polygon mesh, not from cfg: Recast has already taken the border off
    // them.
    rcVcopy(params.bmin, pmesh->bmin);
    rcVcopy(params.bmax, pmesh->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    // The tree lets box lookups such as findNearestPoly skip most of a tile's polygons.
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&params, &data, &size))
        return Status::error("packing the Detour tile failed (too many vertices for one tile?)");
    return TileData{std::unique_ptr<unsigned char, DetourData>(data), size};
}

// The cores this process may run on (its affinity mask), which can be fewer than the
// machine has.
int usableCores() {
    // With one core reported, bakeTiles starts no helper and bakes everything on the calling
    // thread.
    if (!kHasThreads) return 1;
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    // Used when the mask cannot be read. hardware_concurrency may return 0 for unknown, hence the
    // floor of 1.
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// Bakes every tile, on as many threads as there are tiles and cores; the results come back
// in tile order, whichever thread made them, so the mesh is the same on every machine.
std::vector<Result<TileData>> bakeTiles(int count, const std::function<Result<TileData>(int)>& bake) {
    // Sized before any thread starts, so each thread fills its own slots without a lock and
    // nothing is reallocated.
    std::vector<std::optional<Result<TileData>>> done(static_cast<std::size_t>(count));
    std::atomic<int> next{0};
    auto work = [&] {
        // fetch_add gives each index to exactly one thread; a thread stops when it draws a number
        // past the last tile.
        for (int i; (i = next.fetch_add(1)) < count;) {
            // An exception leaving a thread's function would end the process, so it becomes that
            // tile's error instead.
            try {
                done[static_cast<std::size_t>(i)].emplace(bake(i));
            } catch (const std::exception& e) {
                done[static_cast<std::size_t>(i)].emplace(Status::error(std::string("baking a tile failed: ") + e.what()));
            }
        }
    };
    const int cores = usableCores();
    {
        // A jthread joins when destroyed, so the closing brace waits for all helpers and every
        // slot is filled before it is read below.
        std::vector<std::jthread> helpers;
        // Counts from 1 because the calling thread works too: 5 tiles on 4 cores start 3 helpers.
        for (int k = 1; k < std::min(count, cores); ++k) helpers.emplace_back(work);
        work();
    }
    std::vector<Result<TileData>> out;
    out.reserve(done.size());
    for (auto& d : done) out.push_back(std::move(*d));
    return out;
}

} // namespace

NavMesh::~NavMesh() {
    // The query refers to the mesh, so it goes first. Either pointer may still be null when a
    // build gave up halfway; the mesh frees the tiles it owns.
    dtFreeNavMeshQuery(query_);
    dtFreeNavMesh(mesh_);
}

// Reads verts and tris only during the call; the finished mesh keeps no reference to them.
Result<std::unique_ptr<NavMesh>> NavMesh::build(std::span<const vec3> verts, std::span<const int> tris,
                                                const NavBuildSettings& s) {
    if (Status st = checkSettings(s); !st) return st;
    if (tris.empty() || tris.size() % 3 != 0) return Status::error("no triangles to build from");
    const int nv = static_cast<int>(verts.size());
    // This also covers an empty vertex list: any index then fails, so verts[0] exists further
    // down.
    for (int i : tris)
        if (i < 0 || i >= nv) return Status::error("triangle index " + std::to_string(i) + " names no vertex");
    // Vertices that no triangle uses are checked as well, since the bounds below are taken over
    // all of them.
    for (std::size_t i = 0; i < verts.size(); ++i)
        if (!std::isfinite(verts[i].x) || !std::isfinite(verts[i].y) || !std::isfinite(verts[i].z))
            return Status::error("vertex " + std::to_string(i) + " is not a finite point");
    const int nt = static_cast<int>(tris.size() / 3);

    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    // Height and radius round up and climb rounds down, so the agent is never taken for smaller or
    // nimbler than it is. With 0.25 cells both ways, height 1.9 gives 8, climb 0.6 gives 2 and
    // radius 0.4 gives 2.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / s.cellHeight));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
    // 12 world units in cells: 48 with cells of 0.25.
    cfg.maxEdgeLen = static_cast<int>(12.0f / s.cellSize);
    cfg.maxSimplificationError = 1.3f;
    // From world area to a number of cells: an area of 2 with cells of 0.25 is 2 / 0.0625 = 32.
    cfg.minRegionArea = static_cast<int>(s.minRegionArea / (s.cellSize * s.cellSize));
    cfg.mergeRegionArea = 20 * 20;
    cfg.maxVertsPerPoly = kVertsPerPoly;
    cfg.detailSampleDist = s.cellSize * 6;
    cfg.detailSampleMaxError = s.cellHeight;
    rcCalcBounds(raw(verts[0]), nv, cfg.bmin, cfg.bmax);
    // Far past any tile limit, and past what a cell count can hold: refused before counting.
    const float widest = std::max(cfg.bmax[0] - cfg.bmin[0], cfg.bmax[2] - cfg.bmin[2]);
    // Written as a negation so that an infinite or NaN width is refused too, before rcCalcGridSize
    // converts it to int.
    if (!(widest / cfg.cs < static_cast<float>(kMaxGridSide)))
        return Status::error("level of " + std::to_string(widest) + " m is too large for cells of " +
                             std::to_string(cfg.cs) + " m; raise the cell size");
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    // Recast crashes on a grid without cells: geometry flat along x or z has nothing to walk on.
    if (cfg.width < 1 || cfg.height < 1) return Status::error("nothing walkable: the geometry has no width along x or z");
    const bool tiled = cfg.width > kTileCells || cfg.height > kTileCells;
    // Tiles as even as the grid allows, none larger than kTileCells a side.
    const int longSide = std::max(cfg.width, cfg.height);
    // Rounds up twice: first the number of tiles, then their size. A long side of 300 needs (300 +
    // 127) / 128 = 3 tiles of (300 + 2) / 3 = 100 cells, rather than 128, 128 and 44.
    const int tileCells = tiled ? (longSide + (longSide + kTileCells - 1) / kTileCells - 1) /
                                      ((longSide + kTileCells - 1) / kTileCells)
                                : longSide;
    const int tilesX = (cfg.width + tileCells - 1) / tileCells;
    const int tilesZ = (cfg.height + tileCells - 1) / tileCells;
    const std::int64_t tileCount = std::int64_t{tilesX} * tilesZ;
    // The fewest bits that can number all tiles: 6 tiles take 3 bits. The loop stops one past the
    // limit, which the check below turns into an error.
    int tileBits = 0;
    while ((std::int64_t{1} << tileBits) < tileCount && tileBits <= kMaxTileBits) ++tileBits;
    if (tileBits > kMaxTileBits)
        return Status::error("level of " + std::to_string(cfg.width) + " x " + std::to_string(cfg.height) +
                             " cells needs more than " + std::to_string(1 << kMaxTileBits) +
                             " tiles; raise the cell size");

    Geometry g;
    g.verts = raw(verts[0]);
    g.vertCount = nv;
    g.tris = tris;
    // Recast marks only the triangles within the slope limit and leaves the others as they are, so
    // they must start as not walkable.
    g.areas.assign(static_cast<std::size_t>(nt), RC_NULL_AREA);
    BuildContext ctx;
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, g.verts, nv, tris.data(), nt, g.areas.data());
    // Worked out once, so that each tile can reject a triangle by four comparisons. Corners at x,
    // z of (1, 2), (4, 3) and (2, 7) give 1, 2, 4, 7.
    g.extents.resize(static_cast<std::size_t>(nt) * 4);
    for (int t = 0; t < nt; ++t) {
        float* e = &g.extents[static_cast<std::size_t>(t) * 4];
        e[0] = e[1] = kInfinity;
        e[2] = e[3] = -kInfinity;
        for (int k = 0; k < 3; ++k) {
            const vec3& v = verts[static_cast<std::size_t>(tris[static_cast<std::size_t>(t * 3 + k)])];
            e[0] = std::min(e[0], v.x);
            e[1] = std::min(e[1], v.z);
            e[2] = std::max(e[2], v.x);
            e[3] = std::max(e[3], v.z);
        }
    }

    // Each tile is baked with a border wide enough for the erosion and the region edges to
    // come out as they would without the cut.
    auto tileConfig = [&](int tx, int tz) {
        rcConfig t = cfg;
        // A single tile has no neighbours to match, so it keeps the whole grid and a border of 0.
        if (!tiled) return t;
        t.tileSize = tileCells;
        t.borderSize = t.walkableRadius + 3;
        // With tiles of 100 cells and a radius of 2 the border is 5, making 110 cells a side.
        t.width = t.height = tileCells + 2 * t.borderSize;
        const float size = static_cast<float>(tileCells) * cfg.cs, border = static_cast<float>(t.borderSize) * cfg.cs;
        // Each edge is measured from the level's corner, so errors do not add up along a row. With
        // 0.25 cells, tile 1 of 100 cells runs from 25 - 1.25 to 50 + 1.25. The height range stays
        // that of the level.
        t.bmin[0] = cfg.bmin[0] + static_cast<float>(tx) * size - border;
        t.bmin[2] = cfg.bmin[2] + static_cast<float>(tz) * size - border;
        t.bmax[0] = cfg.bmin[0] + static_cast<float>(tx + 1) * size + border;
        t.bmax[2] = cfg.bmin[2] + static_cast<float>(tz + 1) * size + border;
        return t;
    };
    std::vector<Result<TileData>> tiles = bakeTiles(tilesX * tilesZ, [&](int i) {
        // Row by row along x: with 3 tiles in a row, tile 4 is tx 1, tz 1.
        const int tx = i % tilesX, tz = i / tilesX;
        return bakeTile(tileConfig(tx, tz), g, tx, tz, s);
    });
    int baked = 0;
    for (auto& t : tiles) {
        // Looked at in tile order after all are done, so the same tile's error is reported
        // whichever thread failed first.
        if (!t) return t.status();
        if (t->data) ++baked;
    }
    if (baked == 0) return Status::error("nothing walkable: no upward face is large enough for the agent");

    // The constructor is private, out of make_unique's reach. From here on an early return frees
    // Detour's objects through the destructor.
    std::unique_ptr<NavMesh> out(new NavMesh());
    out->settings_ = s;
    out->mesh_ = dtAllocNavMesh();
    if (!out->mesh_) return Status::error("allocating the Detour mesh failed");
    if (!tiled) {
        TileData& only = *tiles.front();
        // This form of init reads the grid from the tile's own header and makes a mesh of just
        // that tile. Until it succeeds, `only` still owns the data.
        if (dtStatusFailed(out->mesh_->init(only.data.get(), only.size, DT_TILE_FREE_DATA)))
            return Status::error("loading the Detour tile failed");
        only.data.release();  // the mesh owns it now
    } else {
        dtNavMeshParams params{};
        rcVcopy(params.orig, cfg.bmin);
        params.tileWidth = params.tileHeight = static_cast<float>(tileCells) * cfg.cs;
        params.maxTiles = 1 << tileBits;
        // The bits that the tile number leaves of the 22: 3 tile bits allow 8 tiles of up to 2^19
        // polygons. The other 10 bits of a reference are Detour's salt, and it accepts no fewer.
        params.maxPolys = 1 << (22 - tileBits);
        if (dtStatusFailed(out->mesh_->init(&params))) return Status::error("setting up the tiled Detour mesh failed");
        for (auto& t : tiles) {
            if (!t->data) continue;
            // Detour links a new tile with the neighbours already present, in both directions, so
            // a skipped empty tile simply leaves a gap.
            if (dtStatusFailed(out->mesh_->addTile(t->data.get(), t->size, DT_TILE_FREE_DATA, 0, nullptr)))
                return Status::error("adding a Detour tile failed (too many polygons in one tile?)");
            t->data.release();
        }
    }
    if (Status st = out->makeQuery(); !st) return st;
    return out;
}

// The last step of build and fromTiles: mesh_ must be initialised by then, because the query is
// bound to it.
Status NavMesh::makeQuery() {
    polys_ = std::make_unique_for_overwrite<dtPolyRef[]>(kMaxPathPolys);
    corners_ = std::make_unique_for_overwrite<float[]>(kMaxCorners * 3);
    query_ = dtAllocNavMeshQuery();
    if (!query_ || dtStatusFailed(query_->init(mesh_, kQueryNodes))) return Status::error("setting up the Detour query failed");
    filter_ = std::make_unique<dtQueryFilter>();
    filter_->setIncludeFlags(kWalkFlag);
    filter_->setExcludeFlags(0);
    return {};
}

// The walkable surface comes wholly from the tiles; the settings are checked and kept for
// settings() but change nothing in them.
Result<std::unique_ptr<NavMesh>> NavMesh::fromTiles(const Tiles& tiles, const NavBuildSettings& s) {
    if (Status st = checkSettings(s); !st) return st;
    if (tiles.data.empty()) return Status::error("no tiles");
    std::unique_ptr<NavMesh> out(new NavMesh());
    out->settings_ = s;
    out->mesh_ = dtAllocNavMesh();
    if (!out->mesh_) return Status::error("allocating the Detour mesh failed");
    if (dtStatusFailed(out->mesh_->init(&tiles.params))) return Status::error("the tile grid does not fit Detour");
    for (const auto& t : tiles.data) {
        // The header must fit before Detour reads it, and Detour takes the size as an int.
        if (t.size() < sizeof(dtMeshHeader) || t.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
            return Status::error("a tile of " + std::to_string(t.size()) + " bytes is no Detour tile");
        // The mesh needs its own copy from Detour's allocator: it writes links into the tile's
        // memory and later releases it with dtFree.
        auto* copy = static_cast<unsigned char*>(dtAlloc(static_cast<int>(t.size()), DT_ALLOC_PERM));
        if (!copy) return Status::error("allocating a Detour tile failed");
        std::copy(t.begin(), t.end(), copy);
        const dtStatus st = out->mesh_->addTile(copy, static_cast<int>(t.size()), DT_TILE_FREE_DATA, 0, nullptr);
        if (dtStatusFailed(st)) {
            // A refused tile is not taken over by the mesh, so the copy is still ours to free.
            dtFree(copy);
            return Status::error(std::string("Detour refused a tile") +
                                 (dtStatusDetail(st, DT_WRONG_MAGIC) ? ": wrong magic"
                                  : dtStatusDetail(st, DT_WRONG_VERSION) ? ": wrong version"
                                                                         : ""));
        }
    }
    if (Status st = out->makeQuery(); !st) return st;
    return out;
}

NavMesh::Tiles NavMesh::tiles() const {
    Tiles out;
    out.params = *mesh_->getParams();
    // The const reference selects the public getTile; Detour keeps the non-const overload private.
    const dtNavMesh& mesh = *mesh_;
    for (int i = 0; i < mesh.getMaxTiles(); ++i) {
        const dtMeshTile* tile = mesh.getTile(i);
        // getMaxTiles counts slots, not tiles: a level of 6 tiles has 8 slots, and the unused ones
        // have no header.
        if (!tile || !tile->header || !tile->data) continue;
        out.data.emplace_back(tile->data, tile->data + tile->dataSize);
    }
    return out;
}

int NavMesh::polygonCount() const {
    int n = 0;
    const dtNavMesh& mesh = *mesh_;
    for (int i = 0; i < mesh.getMaxTiles(); ++i)
        if (const dtMeshTile* tile = mesh.getTile(i); tile && tile->header) n += tile->header->polyCount;
    return n;
}

std::optional<NavLocation> NavMesh::nearest(vec3 pos, vec3 halfExtents) const {
    NavLocation loc;
    // Detour also reports success when the box holds no polygon, leaving the reference 0, so both
    // are tested.
    if (dtStatusFailed(query_->findNearestPoly(raw(pos), raw(halfExtents), filter_.get(), &loc.poly, raw(loc.position))) ||
        loc.poly == 0)
        return std::nullopt;
    return loc;
}

NavPathStatus NavMesh::locateGoal(vec3 to, vec3 halfExtents, NavLocation& goal) const {
    NavPathStatus st;
    if (auto at = nearest(to, halfExtents)) {
        goal = *at;
        st.kind = NavPathStatus::Complete;
        return st;
    }
    // The second try takes the larger extent on each axis: a box of (2, 40, 2) grows to (12, 40,
    // 12). When this fails as well, `goal` is left untouched.
    if (auto near = nearest(to, glm::max(halfExtents, kGoalReach))) {
        goal = *near;
        st.kind = NavPathStatus::Partial;
        st.goalOffMesh = true;
        return st;
    }
    st.kind = NavPathStatus::NoGoal;
    return st;
}

NavMesh::PolygonPath NavMesh::polygonPath(const NavLocation& from, NavLocation& to) const {
    PolygonPath out;
    int n = 0;
    out.status.detail = query_->findPath(from.poly, to.poly, raw(from.position), raw(to.position), filter_.get(),
                                         polys_.get(), &n, kMaxPathPolys);
    if (dtStatusFailed(out.status.detail) || n <= 0) {
        out.status.kind = NavPathStatus::Failed;
        return out;
    }
    out.polys = {polys_.get(), static_cast<std::size_t>(n)};
    const dtPolyRef last = out.polys.back();
    // Both tests are needed: a path cut off by the buffer ends at another polygon without Detour
    // calling it partial.
    if (last == to.poly && !dtStatusDetail(out.status.detail, DT_PARTIAL_RESULT)) {
        out.status.kind = NavPathStatus::Complete;
        return out;
    }
    // Detour ends a search that cannot reach the goal at the polygon nearest it.
    out.status.kind = NavPathStatus::Partial;
    // Sets the bit for a path cut off by the buffer too, so that the detail agrees with the kind.
    out.status.detail |= DT_PARTIAL_RESULT;
    vec3 end = to.position;
    if (dtStatusFailed(query_->closestPointOnPoly(last, raw(to.position), raw(end), nullptr))) end = from.position;
    // Moves the caller's goal onto the last polygon, so that straightPath gets an end that belongs
    // to its polygons.
    to = NavLocation{end, last};
    return out;
}

void NavMesh::straightPath(vec3 from, vec3 to, std::span<const dtPolyRef> polys, std::vector<vec3>& corners) const {
    int n = 0;
    // Per-corner flags and polygon references are not asked for. If Detour finds nothing, n stays
    // 0 and `corners` comes back empty.
    query_->findStraightPath(raw(from), raw(to), polys.data(), static_cast<int>(polys.size()), corners_.get(), nullptr,
                             nullptr, &n, kMaxCorners);
    corners.clear();
    for (int i = 0; i < n; ++i) corners.emplace_back(corners_[i * 3], corners_[i * 3 + 1], corners_[i * 3 + 2]);
}

NavPathStatus NavMesh::findPath(vec3 from, vec3 to, vec3 halfExtents, std::vector<vec3>& corners) const {
    corners.clear();
    auto start = nearest(from, halfExtents);
    if (!start) return NavPathStatus{NavPathStatus::NoStart};
    return findPath(*start, to, halfExtents, corners);
}

NavPathStatus NavMesh::findPath(const NavLocation& start, vec3 to, vec3 halfExtents, std::vector<vec3>& corners) const {
    corners.clear();
    NavLocation goal;
    NavPathStatus located = locateGoal(to, halfExtents, goal);
    // Only NoGoal stops here: a goal off the mesh is Partial, which counts as true, and the search
    // goes on to its foot.
    if (!located) return located;
    PolygonPath path = polygonPath(start, goal);
    if (!path.status) return path.status;
    // The search may well have reached the substitute goal and say Complete, but the place asked
    // for was not reached.
    if (located.goalOffMesh) {
        path.status.kind = NavPathStatus::Partial;
        path.status.goalOffMesh = true;
    }
    // Uses goal.position, not `to`, since locateGoal and polygonPath may both have moved it.
    // path.polys lies in the shared buffer, so it is read before another query runs.
    straightPath(start.position, goal.position, path.polys, corners);
    return path.status;
}

NavPath NavMesh::findPath(vec3 from, vec3 to, vec3 halfExtents) const {
    NavPath path;
    path.status = findPath(from, to, halfExtents, path.corners);
    return path;
}

std::string NavPathStatus::describe() const {
    std::string s;
    switch (kind) {
        case Complete: s = "complete"; break;
        case Partial: s = goalOffMesh ? "partial: the goal is off the nav mesh" : "partial: the goal cannot be reached"; break;
        case NoStart: s = "no start: no nav mesh near the start"; break;
        case NoGoal: s = "no goal: no nav mesh near the goal"; break;
        case Failed: s = "failed"; break;
    }
    if (detail == 0) return s;
    std::string bits;
    auto add = [&](unsigned flag, const char* name) {
        if (!(detail & flag)) return;
        if (!bits.empty()) bits += ", ";
        bits += name;
    };
    add(DT_FAILURE, "failure");
    add(DT_PARTIAL_RESULT, "partial result");
    add(DT_OUT_OF_NODES, "out of nodes");
    add(DT_BUFFER_TOO_SMALL, "buffer too small");
    add(DT_INVALID_PARAM, "invalid parameter");
    add(DT_OUT_OF_MEMORY, "out of memory");
    add(DT_WRONG_MAGIC, "wrong data magic");
    add(DT_WRONG_VERSION, "wrong data version");
    // Detour's success bit is not in the list, so a plain success reads just "complete". A cut
    // search reads like "partial: the goal cannot be reached (Detour: partial result, out of
    // nodes)".
    return bits.empty() ? s : s + " (Detour: " + bits + ")";
}

void NavMesh::forEachTriangle(const std::function<void(vec3, vec3, vec3)>& fn) const {
    const dtNavMesh& mesh = *mesh_;
    for (int i = 0; i < mesh.getMaxTiles(); ++i) {
        const dtMeshTile* tile = mesh.getTile(i);
        if (!tile || !tile->header) continue;
        for (int p = 0; p < tile->header->polyCount; ++p) {
            const dtPoly& poly = tile->polys[p];
            // An off-mesh connection is a link between two points and has no surface to draw.
            if (poly.getType() == DT_POLYTYPE_OFFMESH_CONNECTION) continue;
            const dtPolyDetail& detail = tile->detailMeshes[p];
            auto vertex = [&](unsigned char k) {
                // Indices below the polygon's corner count mean its own corners, the rest its
                // extra detail vertices: with 4 corners and vertBase 10, index 5 is detail vertex
                // 11.
                const float* v = k < poly.vertCount ? &tile->verts[poly.verts[k] * 3]
                                                    : &tile->detailVerts[(detail.vertBase + k - poly.vertCount) * 3];
                return vec3(v[0], v[1], v[2]);
            };
            for (int t = 0; t < detail.triCount; ++t) {
                // Each detail triangle takes four bytes, three vertex indices and then edge flags,
                // so the step is 4 and the last byte is not read.
                const unsigned char* tri = &tile->detailTris[(detail.triBase + static_cast<unsigned>(t)) * 4];
                fn(vertex(tri[0]), vertex(tri[1]), vertex(tri[2]));
            }
        }
    }
}

} // namespace sk
