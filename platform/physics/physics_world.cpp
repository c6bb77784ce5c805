#include "platform/physics/physics_world.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <btBulletCollisionCommon.h>
#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>

#include "platform/core/growth.h"
#include "platform/physics/rigidbody.h"

namespace sk {

// A collider's shape as last built, without a mesh's matrix (kept with its triangles).
struct BuiltShape {
    vec3 halfExtents{0};
    float radius = 0;
    float segment = 0;
    ShapeKind kind = ShapeKind::Box;
    std::int8_t axis = 1;
};

// One registered collider: a part of the body it is in.
struct PhysicsPart {
    Collider* collider = nullptr;
    PhysicsBody* body = nullptr;  // its own, or its rigid body's shared one
    std::uint64_t serial = 0;     // registration order, for stable results
    btCollisionShape* shape = nullptr;  // ownShape, or one shared with like parts
    std::unique_ptr<btCollisionShape> ownShape;
    const Transform* parent = nullptr;  // the collider's parent when its body was chosen
    // its transform's local pose when its place in a shared body was last worked out
    vec3 localPosition{0};
    quat localRotation{1, 0, 0, 0};
    vec3 localScale{1};
    BuiltShape built;
    std::uint32_t index = 0;  // in parts_ and watches_
    std::uint32_t slot = 0;   // listener key
    std::uint32_t child = 0;  // in a shared body's compound, while placed
    bool moved = false;       // in moved_
    bool hasShape = false;
    bool poseOk = false;      // a non-finite pose stays out of the world
    bool placed = false;      // a child of its shared body's compound
    bool warnedPose = false;
    ~PhysicsPart();  // a lone body is the part's own
};

// A mesh shape with the triangles it reads, so they live as long as it does.
struct MeshTriangles {
    MeshTriangles(const MeshCollider& mesh, const glm::mat3& matrix, std::size_t valid);
    btTriangleIndexVertexArray array;
    std::vector<btScalar> vertices;
    std::vector<int> indices;
    glm::mat3 linear;  // what it was built with
};
struct MeshShape final : MeshTriangles, btBvhTriangleMeshShape {
    MeshShape(const MeshCollider& mesh, const glm::mat3& matrix, std::size_t valid)
        : MeshTriangles(mesh, matrix, valid), btBvhTriangleMeshShape(&array, true) {}
};

// A compound of parts as they sit in their body, for every body whose parts sit the same
// way: their shapes, and their places to 10 µm. The soldiers of one prefab hold one.
struct SharedCompound {
    std::unique_ptr<btCompoundShape> shape;
    std::uint32_t users = 0;
};
using SharedCompounds = std::map<std::vector<std::int64_t>, SharedCompound>;

// One collision object. A lone collider has one of its own; the solid boxes, spheres and
// capsules of one rigid body share one, a compound of their shapes at the rigid body's
// entity's pose, each at its collider's pose in it.
struct PhysicsBody {
    btCollisionObject object;
    // shared bodies: the placed parts, parts[0..placed); one of the shared compounds, or
    // the body's own once a part has moved in it
    btCompoundShape* compound = nullptr;
    std::unique_ptr<btCompoundShape> ownCompound;
    SharedCompounds::iterator sharedCompound;  // while `holdsShared`
    bool holdsShared = false;
    std::vector<PhysicsPart*> parts;          // a lone body's one; a shared body's, by serial
    const Transform* root = nullptr;          // shared: the rigid body's entity
    vec3 rootScale{0};                        // shared: its world matrix's squared axis lengths, last sync
    std::uint64_t key = 0;                    // shared: the rigid body's object id
    std::uint32_t placed = 0;
    bool shared = false;
    bool inWorld = false;
    bool queued = false;       // in queued_
    bool rebuild = false;      // its compound is built again at the next sync
    bool reshaped = false;     // a part's shape changed where it stands
    bool replace = false;      // every part's place is worked out again at the next sync
};

PhysicsPart::~PhysicsPart() {
    if (body && !body->shared) delete body;
}

MeshTriangles::MeshTriangles(const MeshCollider& mesh, const glm::mat3& matrix, std::size_t valid) : linear(matrix) {
    for (vec3 v : mesh.vertices) {
        vec3 p = matrix * v;
        vertices.insert(vertices.end(), {p.x, p.y, p.z});
    }
    const int count = static_cast<int>(mesh.vertices.size());
    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3)
        if (std::all_of(&mesh.indices[i], &mesh.indices[i] + 3, [&](int v) { return v >= 0 && v < count; }))
            indices.insert(indices.end(), &mesh.indices[i], &mesh.indices[i] + 3);
    btIndexedMesh indexed;
    indexed.m_numTriangles = static_cast<int>(valid);
    indexed.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(indices.data());
    indexed.m_triangleIndexStride = 3 * sizeof(int);
    indexed.m_numVertices = count;
    indexed.m_vertexBase = reinterpret_cast<const unsigned char*>(vertices.data());
    indexed.m_vertexStride = 3 * sizeof(btScalar);
    indexed.m_indexType = PHY_INTEGER;
    indexed.m_vertexType = PHY_FLOAT;
    array.addIndexedMesh(indexed, PHY_INTEGER);
}

// One hit of an all-hits ray: the nearest along the ray of each collider.
struct RayEntry {
    const PhysicsPart* part;
    float fraction;
    btVector3 normal;
};

// Queries make a pair's algorithm and manifold only while they test it, so a few hundred of
// each are plenty; the library's default of 4,096 costs every new world a few milliseconds.
btDefaultCollisionConstructionInfo queryPools() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 256;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
    return info;
}

struct BulletState {
    BulletState() {
        rayEntries.reserve(64);  // a long shot down a crowded street fits
        overlaps.reserve(64);
        // A moved collider's box is refitted in the tree, and no more: finding the pairs it
        // now overlaps would only feed the null pair cache.
        broadphase.m_deferedcollide = true;
        // A moved box is refitted only once it leaves the room the tree gave it, grown ahead
        // of it by half its size: a running soldier's hit parts refit every few frames, not
        // every frame. Queries then meet a few more candidates, each tested exactly.
        broadphase.m_prediction = 1;
    }
    std::vector<RayEntry> rayEntries;  // all-hits scratch, kept at its size between queries
    std::vector<const PhysicsPart*> overlaps;  // overlap scratch, the same way
    btDefaultCollisionConfiguration config{queryPools()};
    btCollisionDispatcher dispatcher{&config};
    btNullPairCache pairs;  // no dynamics: nothing ever asks the broadphase for its pairs
    btDbvtBroadphase broadphase{&pairs};
    btCollisionWorld world{&dispatcher, &broadphase, &config};
    // Boxes and spheres as they are first built, one for each size: a crowd of one prefab
    // shares a handful. A part whose shape changes in play takes its own (see syncPart).
    struct SharedShape {
        std::unique_ptr<btCollisionShape> shape;
        std::uint32_t users = 0;
    };
    using ShapeSize = std::array<std::uint32_t, 4>;  // the kind, then the dimensions' bits
    std::map<ShapeSize, SharedShape> sharedShapes;
    SharedCompounds sharedCompounds;
};

namespace {

btVector3 toBt(vec3 v) { return {v.x, v.y, v.z}; }
vec3 fromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion toBt(quat q) { return {q.x, q.y, q.z, q.w}; }

bool finite(vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
// Every moved collider is checked: anything times zero is zero, but an infinity or a NaN
// times zero is a NaN, and one NaN makes the sum one, in a few vector instructions.
bool finite(const glm::mat4& m) {
    glm::vec4 zero(0);
    for (int i = 0; i < 4; ++i) zero += m[i] * 0.0f;
    return zero.x + zero.y + zero.z + zero.w == 0;
}

// The squared lengths of a matrix's three axes: what a scale up the hierarchy changes.
vec3 squaredAxes(const glm::mat4& m) {
    return {glm::dot(vec3(m[0]), vec3(m[0])), glm::dot(vec3(m[1]), vec3(m[1])), glm::dot(vec3(m[2]), vec3(m[2]))};
}

const PhysicsBody* bodyOf(const btCollisionObject* o) { return static_cast<const PhysicsBody*>(o->getUserPointer()); }
// The part a library result names: a compound reports its child's index.
const PhysicsPart* partOf(const btCollisionObject* o, int child) {
    const PhysicsBody* b = bodyOf(o);
    if (!b->shared) return b->parts.front();
    return child >= 0 && static_cast<std::uint32_t>(child) < b->placed ? b->parts[static_cast<std::size_t>(child)] : nullptr;
}

// Bullet's margins keep convex tests robust, but a box keeps its margin inside its extents,
// so a thin box needs a thinner margin.
constexpr float kBoxMargin = 0.01f;
// Rays are cut down to the part inside the world's box grown by this much, so their start
// is never on a surface and a long ray keeps its precision.
constexpr float kClipPadding = 1.0f;

// The part [t0, t1] of origin + t * dir (dir of unit length) within maxDistance that lies
// inside the box; false when none does.
bool clipToBox(vec3 origin, vec3 dir, float maxDistance, const Bounds& box, float& t0, float& t1) {
    if (box.isEmpty()) return false;
    t0 = 0;
    t1 = maxDistance;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(dir[i]) < 1e-12f) {
            if (origin[i] < box.min[i] || origin[i] > box.max[i]) return false;
            continue;
        }
        float a = (box.min[i] - origin[i]) / dir[i];
        float b = (box.max[i] - origin[i]) / dir[i];
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        if (t0 > t1) return false;
    }
    return true;
}

Bounds grown(const Bounds& b, float by) {
    if (b.isEmpty()) return b;
    return {b.min - vec3(by), b.max + vec3(by)};
}

// A cast along a line: unit direction, the clipped span, and Bullet's segment ends.
struct Cast {
    vec3 origin{0};
    vec3 dir{0};
    float t0 = 0;
    float t1 = 0;
    vec3 from() const { return origin + dir * t0; }
    vec3 to() const { return origin + dir * t1; }
    float distanceAt(float fraction) const { return t0 + fraction * (t1 - t0); }
};

std::optional<Cast> makeCast(vec3 origin, vec3 direction, float maxDistance, const Bounds& world, float padding) {
    if (!finite(origin) || !finite(direction) || std::isnan(maxDistance) || maxDistance <= 0) return std::nullopt;
    const float length = glm::length(direction);
    if (!(length > 1e-12f) || !std::isfinite(length)) return std::nullopt;
    Cast c;
    c.origin = origin;
    c.dir = direction / length;
    if (!clipToBox(origin, c.dir, maxDistance, grown(world, padding), c.t0, c.t1)) return std::nullopt;
    if (c.t1 - c.t0 <= 0) return std::nullopt;
    return c;
}

struct Filter {
    const PhysicsWorld* physics = nullptr;
    LayerMask mask;
    QueryTriggers triggers = QueryTriggers::Ignore;
    const Collider* self = nullptr;

    bool passes(const PhysicsPart* part) const {
        const Collider* c = part ? part->collider : nullptr;
        if (!c || !mask.contains(c->layer())) return false;
        if (triggers == QueryTriggers::Ignore && c->actsAsTrigger()) return false;
        if (self && (c == self || physics->collisionIgnored(*self, *c))) return false;
        return true;
    }
    // A shared body passes when one of its parts does; the library's results are then
    // filtered part by part.
    bool passes(const btCollisionObject* o) const {
        const PhysicsBody* b = bodyOf(o);
        if (!b->shared) return passes(b->parts.front());
        for (std::uint32_t i = 0; i < b->placed; ++i)
            if (passes(b->parts[i])) return true;
        return false;
    }
    bool passes(const btBroadphaseProxy* p) const { return passes(static_cast<const btCollisionObject*>(p->m_clientObject)); }
};

RaycastHit makeHit(Collider* c, vec3 point, vec3 normal, float distance) {
    RaycastHit h;
    h.point = point;
    const float n = glm::length(normal);
    h.normal = n > 0 ? normal / n : vec3(0);
    h.distance = distance;
    h.collider = c;
    h.transform = &c->transform();
    h.rigidbody = c->attachedRigidbody();
    return h;
}

// A ray against a box, sphere or capsule, exactly, in the shape's own frame: the library's
// general convex cast costs thousands of instructions for each shape a ray crosses, and
// every soldier's sight ray crosses a crowd. A ray that starts inside the shape misses it.
// Meshes are left to the library.
struct ShapeHit {
    float fraction = 0;  // along from..to
    btVector3 normal;    // world space, unit
};

std::optional<float> enterSphere(vec3 p, vec3 d, vec3 centre, float r) {
    const vec3 m = p - centre;
    const float c = glm::dot(m, m) - r * r;
    if (c <= 0) return std::nullopt;  // starts inside
    const float a = glm::dot(d, d), b = glm::dot(m, d);
    if (b >= 0 || a <= 0) return std::nullopt;  // moving away
    const float disc = b * b - a * c;
    if (disc < 0) return std::nullopt;
    return (-b - std::sqrt(disc)) / a;
}

std::optional<ShapeHit> rayOnShape(const btTransform& pose, const BuiltShape& s, const btVector3& from,
                                   const btVector3& to) {
    const btTransform inv = pose.inverse();
    const vec3 p = fromBt(inv(from));
    const vec3 d = fromBt(inv(to)) - p;
    float t = 0;
    vec3 n(0);
    switch (s.kind) {
        case ShapeKind::Box: {
            const vec3 h = glm::max(s.halfExtents, vec3(1e-4f));
            float enter = -kInfinity, leave = kInfinity;
            int axis = -1;
            bool inside = true;
            for (int i = 0; i < 3; ++i) {
                if (std::abs(p[i]) > h[i]) inside = false;
                if (std::abs(d[i]) < 1e-12f) {
                    if (std::abs(p[i]) > h[i]) return std::nullopt;
                    continue;
                }
                float t0 = (-h[i] - p[i]) / d[i], t1 = (h[i] - p[i]) / d[i];
                if (t0 > t1) std::swap(t0, t1);
                if (t0 > enter) enter = t0, axis = i;
                leave = std::min(leave, t1);
            }
            if (inside || axis < 0 || enter > leave || enter < 0 || enter > 1) return std::nullopt;
            t = enter;
            n[axis] = d[axis] > 0 ? -1.0f : 1.0f;
            break;
        }
        case ShapeKind::Sphere: {
            const float r = std::max(s.radius, 1e-4f);
            auto at = enterSphere(p, d, vec3(0), r);
            if (!at || *at > 1) return std::nullopt;
            t = *at;
            n = (p + d * t) / r;
            break;
        }
        case ShapeKind::Capsule: {
            const float r = std::max(s.radius, 1e-4f), half = 0.5f * s.segment;
            const int k = std::clamp<int>(s.axis, 0, 2);
            vec3 axisDir(0);
            axisDir[k] = 1;
            auto closestOnSegment = [&](vec3 q) { return axisDir * std::clamp(q[k], -half, half); };
            if (glm::length(p - closestOnSegment(p)) <= r) return std::nullopt;  // starts inside
            float best = kInfinity;
            // the side: the infinite cylinder, where the hit lies between the caps
            vec3 pf = p, df = d;
            pf[k] = df[k] = 0;
            const float a = glm::dot(df, df), b = glm::dot(pf, df), c = glm::dot(pf, pf) - r * r;
            if (a > 1e-12f && c > 0 && b < 0) {
                const float disc = b * b - a * c;
                if (disc >= 0) {
                    const float tc = (-b - std::sqrt(disc)) / a;
                    if (std::abs(p[k] + d[k] * tc) <= half) best = tc;
                }
            }
            // the caps
            for (float end : {-half, half})
                if (auto at = enterSphere(p, d, axisDir * end, r); at && *at < best) best = *at;
            if (!(best <= 1)) return std::nullopt;
            t = best;
            const vec3 q = p + d * t;
            n = (q - closestOnSegment(q)) / r;
            break;
        }
        case ShapeKind::Mesh: return std::nullopt;
    }
    const btVector3 world = pose.getBasis() * toBt(n);
    return ShapeHit{t, world.length2() > 0 ? world.normalized() : world};
}

// Each part of the object that passes the filter and the ray crosses, with the fraction
// and world normal of its hit; false for a mesh, which the library tests.
template <class Visit>
bool eachRayHit(const btCollisionObject* o, const Filter& filter, const btVector3& from, const btVector3& to, Visit visit) {
    const PhysicsBody* b = bodyOf(o);
    if (!b->shared) {
        const PhysicsPart* part = b->parts.front();
        if (part->built.kind == ShapeKind::Mesh) return false;
        if (filter.passes(part))
            if (auto h = rayOnShape(o->getWorldTransform(), part->built, from, to)) visit(part, *h);
        return true;
    }
    const btTransform& pose = o->getWorldTransform();
    for (std::uint32_t i = 0; i < b->placed; ++i) {
        const PhysicsPart* part = b->parts[i];
        if (!filter.passes(part)) continue;
        if (auto h = rayOnShape(pose * b->compound->getChildTransform(static_cast<int>(i)), part->built, from, to))
            visit(part, *h);
    }
    return true;
}

struct ClosestRay final : btCollisionWorld::ClosestRayResultCallback {
    ClosestRay(const Cast& cast, Filter f) : ClosestRayResultCallback(toBt(cast.from()), toBt(cast.to())), filter(f) {}
    bool needsCollision(btBroadphaseProxy* p) const override {
        const auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
        // the library asks before it tests, and a shape we test ourselves needs no test of its
        auto* self = const_cast<ClosestRay*>(this);
        const bool ours = eachRayHit(o, filter, m_rayFromWorld, m_rayToWorld, [&](const PhysicsPart* part, const ShapeHit& h) {
            if (h.fraction >= m_closestHitFraction) return;
            self->m_closestHitFraction = h.fraction;
            self->m_collisionObject = o;
            self->hit = part;
            self->m_hitNormalWorld = h.normal;
            self->m_hitPointWorld = m_rayFromWorld.lerp(m_rayToWorld, h.fraction);
        });
        return !ours && filter.passes(o);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        hit = bodyOf(r.m_collisionObject)->parts.front();  // a mesh: always a lone body
        return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
    Filter filter;
    const PhysicsPart* hit = nullptr;
};

// Keeps the nearest hit of each collider: a mesh reports every triangle the ray crosses.
struct AllRays final : btCollisionWorld::RayResultCallback {
    using Entry = RayEntry;
    AllRays(Filter f, std::vector<Entry>& scratch, const btVector3& rayFrom, const btVector3& rayTo)
        : filter(f), entries(scratch), from(rayFrom), to(rayTo) {
        entries.clear();
    }
    bool needsCollision(btBroadphaseProxy* p) const override {
        const auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
        auto& list = entries;
        const bool ours = eachRayHit(o, filter, from, to, [&](const PhysicsPart* part, const ShapeHit& h) {
            list.push_back({part, h.fraction, h.normal});
        });
        return !ours && filter.passes(o);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        const btCollisionObject* o = r.m_collisionObject;
        const PhysicsPart* part = bodyOf(o)->parts.front();
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal : o->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        m_collisionObject = o;
        for (Entry& e : entries)
            if (e.part == part) {
                if (r.m_hitFraction < e.fraction) e = {part, r.m_hitFraction, n};
                return m_closestHitFraction;
            }
        entries.push_back({part, r.m_hitFraction, n});
        return m_closestHitFraction;  // stays 1: every hit along the whole ray is wanted
    }
    Filter filter;
    std::vector<Entry>& entries;
    btVector3 from, to;
};

struct ClosestSweep final : btCollisionWorld::ClosestConvexResultCallback {
    ClosestSweep(const Cast& cast, Filter f, bool skipStartOverlaps)
        : ClosestConvexResultCallback(toBt(cast.from()), toBt(cast.to())), filter(f), skipStart(skipStartOverlaps) {}
    bool needsCollision(btBroadphaseProxy* p) const override { return filter.passes(p); }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        if (skipStart && r.m_hitFraction <= 0) return m_closestHitFraction;
        const PhysicsPart* part =
            partOf(r.m_hitCollisionObject, r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1);
        if (!filter.passes(part)) return m_closestHitFraction;  // another part of a shared body
        hit = part;
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
    }
    Filter filter;
    bool skipStart;
    const PhysicsPart* hit = nullptr;
};

// Every part that overlaps the query object (penetration, not mere proximity), into a
// kept list.
// Whether a pair test found the two pressed into each other.
struct Touch final : btCollisionWorld::ContactResultCallback {
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int, const btCollisionObjectWrapper*,
                             int, int) override {
        if (cp.getDistance() < 0) touching = true;
        return 0;
    }
    bool touching = false;
};

struct Overlaps final : btCollisionWorld::ContactResultCallback {
    Overlaps(btCollisionWorld& world, const btCollisionObject* query, Filter f, std::vector<const PhysicsPart*>& scratch)
        : world(world), query(query), filter(f), found(scratch) {
        found.clear();
    }
    bool needsCollision(btBroadphaseProxy* p) const override {
        if (!filter.passes(p)) return false;
        const auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
        const PhysicsBody* b = bodyOf(o);
        if (!b->shared) return true;
        // The library's own test of a compound makes room for its children's tests on the
        // heap, every time: each part that passes is tested here on its own instead, as a
        // lone collider is (from the pools, allocating nothing).
        for (std::uint32_t i = 0; i < b->placed; ++i) {
            const PhysicsPart* part = b->parts[i];
            if (!filter.passes(part) || std::find(found.begin(), found.end(), part) != found.end()) continue;
            btCollisionObject single;
            single.setCollisionShape(part->shape);
            single.setWorldTransform(o->getWorldTransform() * b->compound->getChildTransform(static_cast<int>(i)));
            Touch touch;
            world.contactPairTest(const_cast<btCollisionObject*>(query), &single, touch);
            if (touch.touching) found.push_back(part);
        }
        return false;
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper* b, int, int) override {
        if (cp.getDistance() >= 0) return 0;
        // the other side's wrapper is its compound child's, with the child's index
        const btCollisionObjectWrapper* other = a->getCollisionObject() == query ? b : a;
        const PhysicsPart* part = partOf(other->getCollisionObject(), other->m_index);
        if (!filter.passes(part)) return 0;
        if (std::find(found.begin(), found.end(), part) == found.end()) found.push_back(part);
        return 0;
    }
    btCollisionWorld& world;
    const btCollisionObject* query;
    Filter filter;
    std::vector<const PhysicsPart*>& found;
};

btBoxShape boxShape(const BuiltShape& s) {
    const vec3 half = glm::max(s.halfExtents, vec3(1e-4f));
    btBoxShape box(toBt(half));
    box.setMargin(std::min(kBoxMargin, 0.5f * std::min({half.x, half.y, half.z})));  // keeps the outer extents
    return box;
}

btSphereShape sphereShape(const BuiltShape& s) { return btSphereShape(std::max(s.radius, 1e-4f)); }

// What a shared box or sphere is found by: its kind and dimensions to the nearest 10 µm.
// A turning soldier's lossy scale moves in the last bits from frame to frame; his hit parts
// keep the shape they share. Rays test `built`, the exact size, themselves; sweeps and
// bounds see the shared one, within 10 µm of it, far inside the shapes' margin.
std::array<std::uint32_t, 4> shapeSize(const BuiltShape& s) {
    // a bucket, not a rounding: a plain conversion, as this runs for every moved body
    auto step = [](float v) { return static_cast<std::uint32_t>(static_cast<std::int64_t>(static_cast<double>(v) * 1e5 + 0.5)); };
    if (s.kind == ShapeKind::Sphere) return {static_cast<std::uint32_t>(s.kind), step(s.radius), 0, 0};
    return {static_cast<std::uint32_t>(s.kind), step(s.halfExtents.x), step(s.halfExtents.y), step(s.halfExtents.z)};
}

template <class Capsule>
Capsule capsuleOf(const BuiltShape& s) { return Capsule(std::max(s.radius, 1e-4f), s.segment); }

std::unique_ptr<btCollisionShape> convexShape(const BuiltShape& s) {
    switch (s.kind) {
        case ShapeKind::Box: return std::make_unique<btBoxShape>(boxShape(s));
        case ShapeKind::Sphere: return std::make_unique<btSphereShape>(sphereShape(s));
        case ShapeKind::Capsule:
            if (s.axis == 0) return std::make_unique<btCapsuleShapeX>(capsuleOf<btCapsuleShapeX>(s));
            if (s.axis == 2) return std::make_unique<btCapsuleShapeZ>(capsuleOf<btCapsuleShapeZ>(s));
            return std::make_unique<btCapsuleShape>(capsuleOf<btCapsuleShape>(s));
        case ShapeKind::Mesh: break;
    }
    return nullptr;
}

// Rewrites a built convex shape with new dimensions where it stands, when the Bullet class
// stays the same (same kind, same capsule axis): the object keeps its broadphase entry and
// nothing is allocated. A turning, scaled entity changes its lossy scale in the last bits
// every frame, and crouching resizes the motor's capsule, so this is the common case.
bool resizeConvex(btCollisionShape& built, const BuiltShape& from, const BuiltShape& to) {
    if (from.kind != to.kind) return false;
    switch (to.kind) {
        case ShapeKind::Box: static_cast<btBoxShape&>(built) = boxShape(to); return true;
        case ShapeKind::Sphere: static_cast<btSphereShape&>(built) = sphereShape(to); return true;
        case ShapeKind::Capsule:
            if (from.axis != to.axis) return false;
            if (to.axis == 0) static_cast<btCapsuleShapeX&>(built) = capsuleOf<btCapsuleShapeX>(to);
            else if (to.axis == 2) static_cast<btCapsuleShapeZ&>(built) = capsuleOf<btCapsuleShapeZ>(to);
            else static_cast<btCapsuleShape&>(built) = capsuleOf<btCapsuleShape>(to);
            return true;
        case ShapeKind::Mesh: return false;
    }
    return false;
}

btCapsuleShape capsuleShape(const CapsuleCollider::Segment& c, btTransform& pose) {
    const vec3 axis = c.top - c.bottom;
    const float length = glm::length(axis);
    // Bullet's capsule runs along its local y; turn y onto the segment
    const quat turn = length > 1e-6f ? quat(kUp, axis / length) : kIdentity;
    pose.setIdentity();
    pose.setOrigin(toBt((c.bottom + c.top) * 0.5f));
    pose.setRotation(toBt(turn));
    return btCapsuleShape(std::max(c.radius, 1e-4f), length);  // on the caller's stack: no allocation
}

}  // namespace

// ---- registration ---------------------------------------------------------------------------

namespace {

BuiltShape builtOf(const ColliderShape& s) {
    return {s.halfExtents, s.radius, s.segment, s.kind, static_cast<std::int8_t>(s.axis)};
}
bool operator==(const BuiltShape& a, const BuiltShape& b) {
    return a.kind == b.kind && a.halfExtents == b.halfExtents && a.radius == b.radius && a.segment == b.segment &&
           a.axis == b.axis;
}

// Solid boxes, spheres and capsules share their rigid body's body; triggers and meshes
// keep their own.
bool groupable(const Collider& c) { return !c.actsAsTrigger() && !dynamic_cast<const MeshCollider*>(&c); }

btTransform poseOf(vec3 position, quat rotation) {
    btTransform t;
    t.setOrigin(toBt(position));
    t.setRotation(toBt(rotation));
    return t;
}

// A part's place in its body, worked out again from both world poses whenever the body
// moves, is kept while it stays within 0.1 mm and 1e-5 of a turn: a crowd on the move
// then changes no compound, and rays see a part where it stands to within that.
bool samePlace(const btTransform& a, const btTransform& b) {
    if ((a.getOrigin() - b.getOrigin()).length2() > 1e-8f) return false;
    for (int r = 0; r < 3; ++r)
        if ((a.getBasis()[r] - b.getBasis()[r]).length2() > 1e-10f) return false;
    return true;
}

// The body lets go of its compound, shared or its own.
void releaseCompound(BulletState& bullet, PhysicsBody& body) {
    if (body.holdsShared && --body.sharedCompound->second.users == 0) bullet.sharedCompounds.erase(body.sharedCompound);
    body.holdsShared = false;
    body.ownCompound.reset();
    body.compound = nullptr;
}

// The shared compound of these shapes at these places, made if none is like it.
void shareCompound(BulletState& bullet, PhysicsBody& body, const std::vector<PhysicsPart*>& parts,
                   const std::vector<btTransform>& places) {
    releaseCompound(bullet, body);
    std::vector<std::int64_t> key;  // the shapes, then each place to 10 µm
    key.reserve(places.size() * 13);
    auto step = [](btScalar v) { return static_cast<std::int64_t>(std::llround(static_cast<double>(v) * 1e5)); };
    for (std::size_t i = 0; i < places.size(); ++i) {
        key.push_back(static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(parts[i]->shape)));
        for (int a = 0; a < 3; ++a) key.push_back(step(places[i].getOrigin()[a]));
        for (int r = 0; r < 3; ++r)
            for (int a = 0; a < 3; ++a) key.push_back(step(places[i].getBasis()[r][a]));
    }
    auto [it, fresh] = bullet.sharedCompounds.try_emplace(std::move(key));
    if (fresh) {
        // no child tree for a handful of children, and room for them all up front
        it->second.shape = std::make_unique<btCompoundShape>(false, static_cast<int>(places.size()));
        for (std::size_t i = 0; i < places.size(); ++i) it->second.shape->addChildShape(places[i], parts[i]->shape);
    }
    ++it->second.users;
    body.sharedCompound = it;
    body.holdsShared = true;
    body.compound = it->second.shape.get();
}

// A body about to move a part in its compound takes a copy of its own first, if it shares it.
void ownCompound(BulletState& bullet, PhysicsBody& body) {
    if (!body.holdsShared) return;
    btCompoundShape& from = *body.compound;
    auto own = std::make_unique<btCompoundShape>(false, from.getNumChildShapes());
    for (int i = 0; i < from.getNumChildShapes(); ++i) own->addChildShape(from.getChildTransform(i), from.getChildShape(i));
    releaseCompound(bullet, body);
    body.ownCompound = std::move(own);
    body.compound = body.ownCompound.get();
}

}  // namespace

PhysicsWorld::PhysicsWorld(World& world) : world_(world), bullet_(std::make_unique<BulletState>()) {
    sharedHits_.reserve(64);
    // more trigger contacts than a level makes at once: the trigger step never grows them
    contacts_.reserve(kContactRoom);
    now_.reserve(kContactRoom);
    ended_.reserve(kContactRoom);
}

PhysicsWorld::~PhysicsWorld() {
    for (auto& p : parts_) {
        if (p->body) takeOut(*p->body);
        p->collider->transform().removeListener(*this, p->slot);
        p->collider->part_ = nullptr;
    }
}

void PhysicsWorld::add(Collider& c) {
    if (c.part_) return;
    auto part = std::make_unique<PhysicsPart>();
    part->collider = &c;
    part->serial = nextSerial_++;
    if (std::string problem = c.authoredProblem(); !problem.empty())
        world_.log().warning(problem + " at " + c.entity().path());
    if (c.isTrigger && !c.canBeTrigger())
        world_.log().warning("MeshCollider at " + c.entity().path() + " cannot be a trigger; it acts as a solid");
    c.part_ = part.get();
    part->index = static_cast<std::uint32_t>(parts_.size());
    if (freeSlots_.empty()) {
        part->slot = static_cast<std::uint32_t>(slots_.size());
        roomForOne(slots_);
        slots_.push_back(part.get());
        freeSlots_.reserve(slots_.capacity());  // a collider switched off never grows it
    } else {
        part->slot = freeSlots_.back();
        freeSlots_.pop_back();
        slots_[part->slot] = part.get();
    }
    c.transform().addListener(*this, part->slot);  // before syncPart reads the pose
    // these grow with the crowd, so by a quarter rather than double
    roomForOne(parts_);
    roomForOne(watches_);
    roomForOne(everyQuery_);
    parts_.push_back(std::move(part));
    watches_.push_back(Watch{&c, vec3(0), ShapeKey{}, c.isTrigger});
    everyQuery_.push_back(static_cast<std::uint32_t>(watches_.size() - 1));
    // every part moving in one frame never grows them
    moved_.reserve(parts_.capacity());
    queued_.reserve(parts_.capacity());
    ++addsSinceOptimize_;
    placePart(*parts_.back());
    syncPart(*parts_.back(), watches_.back());
}

void PhysicsWorld::sceneUnloaded() {
    // free slots at the end are no listener's key: they go, and the rest keep theirs
    while (!slots_.empty() && !slots_.back()) slots_.pop_back();
    std::erase_if(freeSlots_, [&](std::uint32_t slot) { return slot >= slots_.size(); });
    giveBackRoom(slots_);
    if (freeSlots_.capacity() > slots_.capacity()) {
        std::vector<std::uint32_t> kept;
        kept.reserve(slots_.capacity());  // as add keeps it: a collider switched off never grows it
        kept.assign(freeSlots_.begin(), freeSlots_.end());
        freeSlots_.swap(kept);
    }
    giveBackRoom(parts_);
    giveBackRoom(watches_);
    giveBackRoom(everyQuery_);
}

void PhysicsWorld::remove(Collider& c) {
    if (!c.part_) return;
    const std::size_t index = c.part_->index;
    PhysicsPart& part = *parts_[index];
    // Out of the world first, so the leave hooks below no longer see it in queries.
    leaveBody(part);
    releaseShape(part);
    c.transform().removeListener(*this, part.slot);
    slots_[part.slot] = nullptr;
    freeSlots_.push_back(part.slot);
    if (part.moved) std::erase(moved_, &part);
    watches_.erase(watches_.begin() + static_cast<std::ptrdiff_t>(index));
    everyQueryStale_ = true;
    parts_.erase(parts_.begin() + static_cast<std::ptrdiff_t>(index));
    for (std::size_t i = index; i < parts_.size(); ++i) parts_[i]->index = static_cast<std::uint32_t>(i);
    c.part_ = nullptr;

    // One leave at a time, looked for again after each: the hooks may end other contacts.
    auto involved = [&](const auto& e) { return e.second.a == &c || e.second.b == &c; };
    for (auto it = std::find_if(contacts_.begin(), contacts_.end(), involved); it != contacts_.end();
         it = std::find_if(contacts_.begin(), contacts_.end(), involved))
        deliverLeave(PairKey(it->first));
}

void PhysicsWorld::forget(const Collider& c) {
    const std::uint64_t id = c.objectId();
    std::erase_if(ignored_, [&](const PairKey& k) { return k.first == id || k.second == id; });
}

// ---- bodies ----------------------------------------------------------------------------------

void PhysicsWorld::takeOut(PhysicsBody& body) {
    if (body.inWorld) bullet_->world.removeCollisionObject(&body.object);
    body.inWorld = false;
}

void PhysicsWorld::queueBody(PhysicsBody& body) {
    if (body.queued) return;
    body.queued = true;
    queued_.push_back(&body);
}

void PhysicsWorld::dropCompound(PhysicsBody& body) {
    takeOut(body);
    body.object.setCollisionShape(nullptr);
    releaseCompound(*bullet_, body);
    for (PhysicsPart* p : body.parts) p->placed = false;
    body.placed = 0;
    body.rebuild = true;
    queueBody(body);
}

void PhysicsWorld::placePart(PhysicsPart& part) {
    Collider& c = *part.collider;
    part.parent = c.transform().parent();
    const Rigidbody* rigidbody = groupable(c) ? c.attachedRigidbody() : nullptr;
    if (rigidbody) {
        const std::uint64_t key = rigidbody->objectId();
        if (part.body && part.body->shared && part.body->key == key) return;
        leaveBody(part);
        auto& group = groups_[key];
        if (!group) {
            group = std::make_unique<PhysicsBody>();
            group->shared = true;
            group->key = key;
            group->root = &rigidbody->transform();
            group->object.setUserPointer(group.get());
        }
        dropCompound(*group);  // built again with the newcomer at the next sync
        group->parts.push_back(&part);
        part.body = group.get();
        return;
    }
    if (part.body && !part.body->shared) return;
    leaveBody(part);
    part.body = new PhysicsBody;
    part.body->object.setUserPointer(part.body);
    part.body->parts.push_back(&part);
}

void PhysicsWorld::leaveBody(PhysicsPart& part) {
    PhysicsBody* body = part.body;
    if (!body) return;
    part.body = nullptr;
    if (!body->shared) {
        takeOut(*body);
        delete body;
        return;
    }
    dropCompound(*body);
    std::erase(body->parts, &part);
    part.placed = false;
    if (body->parts.empty()) {
        std::erase(queued_, body);
        groups_.erase(body->key);
    }
}

// ---- transforms ------------------------------------------------------------------------------

void PhysicsWorld::transformMoved(Transform&, std::uint32_t key) {
    PhysicsPart* part = key < slots_.size() ? slots_[key] : nullptr;
    if (!part || part->moved) return;
    part->moved = true;
    moved_.push_back(part);
}

// A registered collider leaves the world (onDisable) before its transform goes.
void PhysicsWorld::transformGone(Transform&, std::uint32_t) {}

void PhysicsWorld::syncTransforms() { sync(false); }

void PhysicsWorld::sync(bool everyCollider) {
    // Reading the matrix again is what re-arms the notice.
    for (PhysicsPart* part : moved_) {
        part->moved = false;
        syncPart(*part, watches_[part->index]);
    }
    moved_.clear();
    auto check = [&](std::size_t i) {
        Watch& w = watches_[i];
        if (w.collider->center == w.center && w.collider->shapeKey() == w.key && w.collider->isTrigger == w.trigger)
            return false;
        syncPart(*parts_[i], w);
        return true;
    };
    if (everyCollider) {
        everyQuery_.clear();
        for (std::size_t i = 0; i < watches_.size(); ++i) {
            Watch& w = watches_[i];
            if (check(i) && !w.fresh) w.lively = true;
            w.fresh = false;
            if (w.lively) everyQuery_.push_back(static_cast<std::uint32_t>(i));
        }
        everyQueryStale_ = false;
    } else {
        if (everyQueryStale_) {
            everyQuery_.clear();
            for (std::size_t i = 0; i < watches_.size(); ++i)
                if (watches_[i].fresh || watches_[i].lively) everyQuery_.push_back(static_cast<std::uint32_t>(i));
            everyQueryStale_ = false;
        }
        for (std::uint32_t i : everyQuery_)
            if (check(i) && !watches_[i].fresh) watches_[i].lively = true;
    }
    for (PhysicsBody* body : queued_) {
        body->queued = false;
        syncBody(*body);
    }
    queued_.clear();
    if (addsSinceOptimize_ > 64 && addsSinceOptimize_ * 4 > parts_.size()) {
        // a scene build inserts one by one; rebuild the tree once it has settled
        bullet_->broadphase.optimize();
        addsSinceOptimize_ = 0;
    }
}

// A part that only its body moved: on the rigid body's entity's own children, with its own
// local pose and fields, and its body's scale, as they were when it was last placed.
bool PhysicsWorld::movedWithItsBody(const PhysicsPart& part, const Watch& watch) const {
    const PhysicsBody* body = part.body;
    if (!body || !body->shared || !part.placed || !part.poseOk) return false;
    const Collider& c = *part.collider;
    const Transform& t = c.transform();
    if (t.parent() != body->root || t.parent() != part.parent) return false;
    if (c.isTrigger != watch.trigger || c.center != watch.center || !(c.shapeKey() == watch.key)) return false;
    if (t.localPosition() != part.localPosition || t.localRotation() != part.localRotation ||
        t.localScale() != part.localScale)
        return false;
    // a turning body's axes move in their last bits from frame to frame; a scale is a change
    // of more than that (as the shared shapes, 10 µm in a metre)
    const vec3 now = squaredAxes(body->root->localToWorld());
    return glm::all(glm::lessThanEqual(glm::abs(now - body->rootScale), body->rootScale * 2e-5f));
}

void PhysicsWorld::syncPart(PhysicsPart& part, Watch& watch) {
    Collider& c = *part.collider;
    // Its shape and its place in the body stand as they were: the notice is re-armed (by
    // reading the matrix) and the body, moved, placed again. Most parts of a moving crowd.
    if (movedWithItsBody(part, watch)) {
        c.transform().localToWorld();
        queueBody(*part.body);
        return;
    }
    const glm::mat4& m = c.transform().localToWorld();
    const ShapeKey key = c.shapeKey();
    const bool authoredChange = !(key == watch.key);
    const bool centerChange = watch.center != c.center;
    watch.center = c.center;
    watch.key = key;
    // A part reparented or made a trigger (or solid) may belong in another body now.
    const bool trigger = c.isTrigger;
    if (!part.body || trigger != watch.trigger || c.transform().parent() != part.parent ||
        (part.body->shared && !c.transform().isChildOf(*part.body->root)))
        placePart(part);
    watch.trigger = trigger;
    PhysicsBody& body = *part.body;

    const bool poseOk = finite(m) && finite(c.center);
    if (!poseOk) {
        if (!part.warnedPose)
            world_.log().warning("collider at " + c.entity().path() + " has a non-finite transform; it is left out of queries");
        part.warnedPose = true;
        part.poseOk = false;
        if (!body.shared)
            takeOut(body);
        else if (part.placed)
            dropCompound(body);
        return;
    }
    part.warnedPose = false;
    part.poseOk = true;

    const ColliderShape shape = c.shape();
    const BuiltShape next = builtOf(shape);
    const bool sameLinear = shape.kind != ShapeKind::Mesh || !part.ownShape ||
                            static_cast<const MeshShape&>(static_cast<const btBvhTriangleMeshShape&>(*part.ownShape)).linear ==
                                shape.linear;
    if (!part.hasShape || authoredChange || !(next == part.built) || !sameLinear) {
        // a new scale up the hierarchy moves the parts as well as resizing them
        if (!(shapeSize(next) == shapeSize(part.built))) body.replace = true;
        if (part.ownShape && resizeConvex(*part.ownShape, part.built, next)) {
            part.built = next;
            body.reshaped = true;
        } else if (part.shape && !part.ownShape && next.kind == part.built.kind && shapeSize(next) == shapeSize(part.built)) {
            part.built = next;  // the shared shape still fits
        } else {
            rebuildShape(part, shape);
        }
    }
    if (centerChange) body.replace = true;

    if (body.shared) {
        // the body places its parts once all its moves are in
        if (!part.placed) body.rebuild = true;
        queueBody(body);
        return;
    }
    if (body.object.getCollisionShape() != part.shape) {
        takeOut(body);
        body.object.setCollisionShape(part.shape);
    }
    body.object.setWorldTransform(poseOf(c.worldPosition(), c.worldRotation()));
    const bool wanted = part.shape != nullptr;
    if (wanted && !body.inWorld) {
        bullet_->world.addCollisionObject(&body.object);
        body.inWorld = true;
    } else if (!wanted && body.inWorld) {
        takeOut(body);
    } else if (wanted) {
        bullet_->world.updateSingleAabb(&body.object);
    }
}

void PhysicsWorld::syncBody(PhysicsBody& body) {
    const Transform& root = *body.root;
    if (!finite(root.localToWorld())) {
        takeOut(body);  // its parts, below it, are out too and say so
        return;
    }
    body.rootScale = squaredAxes(root.localToWorld());
    const btTransform pose = poseOf(root.position(), root.rotation());
    auto placeOf = [&](PhysicsPart& p) {
        const Transform& t = p.collider->transform();
        p.localPosition = t.localPosition();
        p.localRotation = t.localRotation();
        p.localScale = t.localScale();
        return pose.inverseTimes(poseOf(p.collider->worldPosition(), p.collider->worldRotation()));
    };
    if (body.rebuild) {
        takeOut(body);
        body.object.setCollisionShape(nullptr);
        releaseCompound(*bullet_, body);
        body.rebuild = body.reshaped = body.replace = false;
        std::sort(body.parts.begin(), body.parts.end(), [](auto* a, auto* b) { return a->serial < b->serial; });
        auto end = std::stable_partition(body.parts.begin(), body.parts.end(), [](auto* p) { return p->shape && p->poseOk; });
        const auto placed = static_cast<std::uint32_t>(end - body.parts.begin());
        for (PhysicsPart* p : body.parts) p->placed = false;
        body.placed = 0;
        if (placed == 0) return;
        std::vector<btTransform> places;
        places.reserve(placed);
        for (std::uint32_t i = 0; i < placed; ++i) {
            PhysicsPart& p = *body.parts[i];
            places.push_back(placeOf(p));
            p.placed = true;
            p.child = i;
        }
        shareCompound(*bullet_, body, body.parts, places);
        body.placed = placed;
        body.object.setCollisionShape(body.compound);
    } else {
        if (body.placed == 0) return;
        bool changed = body.reshaped;
        const bool every = body.replace;
        body.reshaped = body.replace = false;
        for (std::uint32_t i = 0; i < body.placed; ++i) {
            PhysicsPart& p = *body.parts[i];
            // A part on the rigid body's entity or on a child of it keeps its place while its
            // own local pose does, its centre and its scale: the common case of a body on the
            // move costs no more than that look.
            const Transform& t = p.collider->transform();
            if (!every && (&t == body.root || t.parent() == body.root) && t.localPosition() == p.localPosition &&
                t.localRotation() == p.localRotation)
                continue;
            const btTransform at = placeOf(p);
            if (samePlace(at, body.compound->getChildTransform(static_cast<int>(i)))) continue;
            if (body.holdsShared) {
                takeOut(body);  // the object must not point at a shape while it changes
                ownCompound(*bullet_, body);
                body.object.setCollisionShape(body.compound);
            }
            body.compound->updateChildTransform(static_cast<int>(i), at, false);
            changed = true;
        }
        if (changed) body.compound->recalculateLocalAabb();
    }
    body.object.setWorldTransform(pose);
    if (!body.inWorld) {
        bullet_->world.addCollisionObject(&body.object);
        body.inWorld = true;
    } else {
        bullet_->world.updateSingleAabb(&body.object);
    }
}

void PhysicsWorld::rebuildShape(PhysicsPart& part, const ColliderShape& shape) {
    // no object may point at the shape while it changes
    if (PhysicsBody* body = part.body) {
        if (!body->shared) {
            takeOut(*body);
            body->object.setCollisionShape(nullptr);
        } else if (part.placed) {
            dropCompound(*body);
        }
    }
    const bool first = !part.hasShape;
    releaseShape(part);
    part.built = builtOf(shape);
    part.hasShape = true;
    if (first && (shape.kind == ShapeKind::Box || shape.kind == ShapeKind::Sphere)) {
        BulletState::SharedShape& shared = bullet_->sharedShapes[shapeSize(part.built)];
        if (!shared.shape) shared.shape = convexShape(part.built);
        ++shared.users;
        part.shape = shared.shape.get();
    } else if (shape.kind != ShapeKind::Mesh) {
        part.ownShape = convexShape(part.built);
    } else {
        const auto& mesh = static_cast<const MeshCollider&>(*part.collider);
        const std::size_t valid = mesh.validTriangleCount();
        if (valid * 3 != mesh.indices.size())
            world_.log().warning("MeshCollider at " + mesh.entity().path() + ": " +
                                 std::to_string(mesh.indices.size() / 3 - valid + (mesh.indices.size() % 3 ? 1 : 0)) +
                                 " triangle(s) with missing vertices are skipped");
        if (valid == 0) return;  // nothing to hit; stays out of the world
        part.ownShape = std::make_unique<MeshShape>(mesh, shape.linear, valid);
    }
    if (part.ownShape) part.shape = part.ownShape.get();
}

void PhysicsWorld::releaseShape(PhysicsPart& part) {
    if (part.shape && !part.ownShape) {
        auto it = bullet_->sharedShapes.find(shapeSize(part.built));
        if (--it->second.users == 0) bullet_->sharedShapes.erase(it);
    }
    part.shape = nullptr;
    part.ownShape.reset();
}

btCollisionWorld& PhysicsWorld::bulletWorld() { return bullet_->world; }

Bounds PhysicsWorld::worldBounds() {
    syncTransforms();
    // the broadphase tree's roots hold every registered shape (a little grown)
    Bounds all = Bounds::empty();
    for (const btDbvt& set : bullet_->broadphase.m_sets)
        if (set.m_root)
            all.encapsulate(Bounds{fromBt(set.m_root->volume.Mins()), fromBt(set.m_root->volume.Maxs())});
    return all;
}

// ---- queries ---------------------------------------------------------------------------------

std::optional<RaycastHit> PhysicsWorld::raycast(vec3 origin, vec3 direction, float maxDistance, LayerMask mask,
                                                QueryTriggers triggers) {
    auto cast = makeCast(origin, direction, maxDistance, worldBounds(), kClipPadding);
    if (!cast) return std::nullopt;
    ClosestRay cb(*cast, Filter{this, mask, triggers, nullptr});
    bullet_->world.rayTest(cb.m_rayFromWorld, cb.m_rayToWorld, cb);
    if (!cb.hasHit()) return std::nullopt;
    return makeHit(cb.hit->collider, fromBt(cb.m_hitPointWorld), fromBt(cb.m_hitNormalWorld),
                   cast->distanceAt(cb.m_closestHitFraction));
}

std::vector<RaycastHit> PhysicsWorld::raycastAll(vec3 origin, vec3 direction, float maxDistance, LayerMask mask,
                                                 QueryTriggers triggers) {
    std::vector<RaycastHit> out;
    raycastAll(origin, direction, maxDistance, out, mask, triggers);
    return out;
}

void PhysicsWorld::raycastAll(vec3 origin, vec3 direction, float maxDistance, std::vector<RaycastHit>& out,
                              LayerMask mask, QueryTriggers triggers) {
    out.clear();
    auto cast = makeCast(origin, direction, maxDistance, worldBounds(), kClipPadding);
    if (!cast) return;
    AllRays cb(Filter{this, mask, triggers, nullptr}, bullet_->rayEntries, toBt(cast->from()), toBt(cast->to()));
    bullet_->world.rayTest(cb.from, cb.to, cb);
    // The broadphase visits colliders in the order its tree happens to hold them; ties go
    // to the one registered first, so what a ray reports never depends on that tree.
    std::sort(cb.entries.begin(), cb.entries.end(), [](const RayEntry& a, const RayEntry& b) {
        if (a.fraction != b.fraction) return a.fraction < b.fraction;
        return a.part->serial < b.part->serial;
    });
    // Grown to the count rounded up to eights: a list kept across calls stops growing soon,
    // and one kept by every soldier holds little more than its longest ray needs.
    if (out.capacity() < cb.entries.size()) out.reserve((cb.entries.size() + 7) / 8 * 8);
    for (const auto& e : cb.entries) {
        const float d = cast->distanceAt(e.fraction);
        out.push_back(makeHit(e.part->collider, cast->origin + cast->dir * d, fromBt(e.normal), d));
    }
}

std::span<const RaycastHit> PhysicsWorld::raycastAllShared(vec3 origin, vec3 direction, float maxDistance,
                                                         LayerMask mask, QueryTriggers triggers) {
    raycastAll(origin, direction, maxDistance, sharedHits_, mask, triggers);
    return sharedHits_;
}

std::optional<RaycastHit> PhysicsWorld::sphereCast(vec3 origin, float radius, vec3 direction, float maxDistance,
                                                   LayerMask mask, QueryTriggers triggers) {
    if (!(radius > 0) || !std::isfinite(radius)) return std::nullopt;
    auto cast = makeCast(origin, direction, maxDistance, worldBounds(), kClipPadding + radius);
    if (!cast) return std::nullopt;
    btSphereShape sphere(radius);
    btTransform from, to;
    from.setIdentity();
    to.setIdentity();
    from.setOrigin(toBt(cast->from()));
    to.setOrigin(toBt(cast->to()));
    ClosestSweep cb(*cast, Filter{this, mask, triggers, nullptr}, true);
    bullet_->world.convexSweepTest(&sphere, from, to, cb);
    if (!cb.hasHit()) return std::nullopt;
    return makeHit(cb.hit->collider, fromBt(cb.m_hitPointWorld), fromBt(cb.m_hitNormalWorld),
                   cast->distanceAt(cb.m_closestHitFraction));
}

bool PhysicsWorld::lineTest(vec3 from, vec3 to, LayerMask mask, QueryTriggers triggers) {
    const float length = glm::length(to - from);
    return raycast(from, to - from, length, mask, triggers).has_value();
}

std::optional<RaycastHit> PhysicsWorld::sweepCapsule(const CapsuleCollider::Segment& capsule, vec3 direction,
                                                     float maxDistance, const Collider* self, LayerMask mask,
                                                     QueryTriggers triggers) {
    if (!finite(capsule.bottom) || !finite(capsule.top) || !(capsule.radius > 0)) return std::nullopt;
    const vec3 mid = (capsule.bottom + capsule.top) * 0.5f;
    const float reach = capsule.radius + 0.5f * glm::length(capsule.top - capsule.bottom);
    auto cast = makeCast(mid, direction, maxDistance, worldBounds(), kClipPadding + reach);
    if (!cast) return std::nullopt;
    btTransform from;
    auto shape = capsuleShape(capsule, from);
    btTransform to = from;
    from.setOrigin(toBt(cast->from()));
    to.setOrigin(toBt(cast->to()));
    ClosestSweep cb(*cast, Filter{this, mask, triggers, self}, false);
    bullet_->world.convexSweepTest(&shape, from, to, cb);
    if (!cb.hasHit()) return std::nullopt;
    return makeHit(cb.hit->collider, fromBt(cb.m_hitPointWorld), fromBt(cb.m_hitNormalWorld),
                   cast->distanceAt(cb.m_closestHitFraction));
}

std::vector<Collider*> PhysicsWorld::overlapCapsule(const CapsuleCollider::Segment& capsule, const Collider* self,
                                                    LayerMask mask, QueryTriggers triggers) {
    std::vector<Collider*> out;
    if (!finite(capsule.bottom) || !finite(capsule.top) || !(capsule.radius > 0)) return out;
    syncTransforms();
    btTransform pose;
    auto shape = capsuleShape(capsule, pose);
    btCollisionObject query;
    query.setCollisionShape(&shape);
    query.setWorldTransform(pose);
    Overlaps cb(bullet_->world, &query, Filter{this, mask, triggers, self}, bullet_->overlaps);
    bullet_->world.contactTest(&query, cb);
    for (const PhysicsPart* p : cb.found) out.push_back(p->collider);
    std::sort(out.begin(), out.end(), [](Collider* a, Collider* b) { return a->part_->serial < b->part_->serial; });
    return out;
}

std::vector<Collider*> PhysicsWorld::overlapSphere(vec3 center, float radius, const Collider* self, LayerMask mask,
                                                   QueryTriggers triggers) {
    return overlapCapsule({center, center, radius}, self, mask, triggers);
}

// ---- switched-off pairs ----------------------------------------------------------------------

PhysicsWorld::PairKey PhysicsWorld::keyOf(const Collider& a, const Collider& b) {
    return std::minmax(a.objectId(), b.objectId());
}

void PhysicsWorld::ignoreCollision(const Collider& a, const Collider& b, bool ignore) {
    if (&a == &b) return;
    if (ignore)
        ignored_.insert(keyOf(a, b));
    else
        ignored_.erase(keyOf(a, b));
}

bool PhysicsWorld::collisionIgnored(const Collider& a, const Collider& b) const {
    return !ignored_.empty() && ignored_.count(keyOf(a, b)) != 0;
}

// ---- triggers --------------------------------------------------------------------------------

bool PhysicsWorld::reportable(const Collider& a, const Collider& b) const {
    if (&a.entity() == &b.entity() || collisionIgnored(a, b)) return false;
    const Rigidbody* body = a.attachedRigidbody();
    return !body || body != b.attachedRigidbody();
}

void PhysicsWorld::findTriggerContacts(std::vector<std::pair<PairKey, Contact>>& found) {
    found.clear();
    for (auto& part : parts_) {
        Collider& trigger = *part->collider;
        // triggers keep bodies of their own
        if (!trigger.actsAsTrigger() || !part->body || part->body->shared || !part->body->inWorld) continue;
        btCollisionObject& object = part->body->object;
        Overlaps cb(bullet_->world, &object, Filter{this, LayerMask::everything(), QueryTriggers::Collide, nullptr},
                    bullet_->overlaps);
        bullet_->world.contactTest(&object, cb);
        for (const PhysicsPart* o : cb.found) {
            Collider& other = *o->collider;
            if (!reportable(trigger, other)) continue;
            const bool otherFirst = other.actsAsTrigger() && other.objectId() < trigger.objectId();
            found.emplace_back(keyOf(trigger, other), otherFirst ? Contact{&other, &trigger} : Contact{&trigger, &other});
        }
    }
    // by pair, once each: two triggers find each other twice, with the same contact
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    found.erase(std::unique(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
                found.end());
}

namespace {
void notify(Entity& entity, Collider& other, bool enter) {
    // hooks may add components; walk the ones that were there (an entity has a handful)
    constexpr std::size_t kFew = 16;
    Component* few[kFew];
    std::vector<Component*> many;
    const auto& all = entity.components();
    Component** targets = few;
    if (all.size() > kFew) {
        many.resize(all.size());
        targets = many.data();
    }
    const std::size_t n = all.size();
    for (std::size_t i = 0; i < n; ++i) targets[i] = all[i].get();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = targets[i];
        if (!c->created() || !c->enabled()) continue;
        if (enter)
            c->onTriggerEnter(other);
        else
            c->onTriggerExit(other);
    }
}
}  // namespace

std::vector<std::pair<PhysicsWorld::PairKey, PhysicsWorld::Contact>>::iterator PhysicsWorld::findContact(const PairKey& key) {
    auto it = std::lower_bound(contacts_.begin(), contacts_.end(), key,
                               [](const auto& e, const PairKey& k) { return e.first < k; });
    return it != contacts_.end() && it->first == key ? it : contacts_.end();
}

void PhysicsWorld::deliverLeave(const PairKey& key) {
    auto it = findContact(key);
    if (it == contacts_.end()) return;
    const Contact gone = it->second;
    contacts_.erase(it);
    if (gone.aEntered) notify(gone.a->entity(), *gone.b, false);
    if (gone.bEntered) notify(gone.b->entity(), *gone.a, false);
}

void PhysicsWorld::beforeUpdate() {
    sync(true);
    findTriggerContacts(now_);
    auto overlapping = [&](const PairKey& key) {
        auto it = std::lower_bound(now_.begin(), now_.end(), key, [](const auto& e, const PairKey& k) { return e.first < k; });
        return it != now_.end() && it->first == key;
    };

    // Leaves first: pairs that no longer overlap.
    ended_.clear();
    for (auto& [key, contact] : contacts_)
        if (!overlapping(key)) ended_.push_back(key);
    for (const PairKey& key : ended_) deliverLeave(key);

    // Then enters. Hooks run in between, so each pair is checked again as it comes up: a
    // collider that went away meanwhile has no enter, and a side that never heard the
    // enter hears no leave. A hook's own queries may use the scratch lists, not now_.
    for (const auto& [key, contact] : now_) {
        if (findContact(key) != contacts_.end() || !contact.a->registered() || !contact.b->registered()) continue;
        auto at = std::lower_bound(contacts_.begin(), contacts_.end(), key,
                                   [](const auto& e, const PairKey& k) { return e.first < k; });
        contacts_.insert(at, {key, Contact{contact.a, contact.b, true, false}});
        notify(contact.a->entity(), *contact.b, true);
        auto it = findContact(key);
        if (it == contacts_.end()) continue;
        it->second.bEntered = true;
        notify(contact.b->entity(), *contact.a, true);
    }
}

} // namespace sk
