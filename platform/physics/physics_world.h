#pragma once
// The physics world service (world.service<PhysicsWorld>()): every registered collider in
// one collision world with a bounding-volume tree broadphase. It answers ray, sphere and
// capsule queries, and reports trigger enters and leaves once per frame (frame step 2).
//
// Transforms: before every query, and before the trigger step, each registered collider
// told of a move, or whose centre or shape changed since it was last seen, is moved, so
// a query sees every move made before it. Moves come in as transform notices (only the
// colliders that moved are looked at; a moved collider's fields are read again too). Centre and
// shape fields are plain values, so they are compared: by the trigger step, once a frame,
// for every collider; by every query, for the colliders that joined the world since then
// (their maker is still setting them up) and for those seen to change in play before
// (the player's capsule as it crouches). So a query costs the same however many soldiers
// stand in the level, and a field of a collider that never changed in play, changed
// without a move, shows from the next frame.
//
// Bodies: the solid boxes, spheres and capsules under one rigid body (attachedRigidbody())
// share one collision object, a compound of their shapes at the rigid body's entity's pose;
// triggers, meshes and colliders without a rigid body have one each. Nothing a caller sees
// depends on it: every query and trigger report names the collider (the part) it met, with
// that part's own layer, trigger flag and switched-off pairs. A collider reparented, made a
// trigger or made solid moves to the body it now belongs in (the trigger flag is compared
// like the centre and shape fields).
//
// Queries:
// - directions need not be unit length; a zero direction, a distance of 0 or less, or a
//   non-finite input finds nothing;
// - a ray (or sphere) that starts inside a collider does not report that collider, and a
//   sphere that starts overlapping one does not report it; capsule sweeps do report what
//   they start pressed against (at distance 0) when they move into it, so a motor cannot
//   tunnel, and not what they move away from;
// - triggers are ignored unless the call asks for QueryTriggers::Collide;
// - switched-off pairs (ignoreCollision) matter to the character queries, through their
//   `self` collider, and to trigger reports; rays see everything in their mask.
//
// Triggers: a pair is reported when at least one of its colliders is a trigger and they
// overlap, except pairs on one entity, pairs of one rigid body, and switched-off pairs.
// Each enter and each leave reaches every enabled component of both entities once, the
// trigger's side first; leaves of a frame come before its enters. A collider that leaves
// the world while inside (disabled, its entity deactivated or destroyed) reports its
// leaves at that moment, to both sides, while it is still alive (a scene unload and the
// world's teardown included). A pair switched off while inside leaves at the next trigger
// step. Layers play no part in trigger reports. Mesh colliders are never triggers (the
// flag is ignored, with a warning).
//
// Shapes are exact for rays; in sphere and capsule sweeps box edges are rounded by Bullet's
// collision margin (at most 0.01).

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <span>
#include <unordered_map>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/world.h"
#include "platform/physics/bounds.h"
#include "platform/physics/colliders.h"
#include "platform/physics/layer_mask.h"
#include "platform/physics/raycast_hit.h"

class btCollisionWorld;

namespace sk {

struct BulletState;
struct PhysicsBody;

class PhysicsWorld final : public WorldService, private TransformListener {
public:
    explicit PhysicsWorld(World& world);
    ~PhysicsWorld() override;

    // The nearest hit along the ray within maxDistance.
    std::optional<RaycastHit> raycast(vec3 origin, vec3 direction, float maxDistance = kInfinity,
                                      LayerMask mask = kDefaultRaycastLayers,
                                      QueryTriggers triggers = QueryTriggers::Ignore);
    // Every collider along the ray, once each (its nearest hit), nearest first; colliders
    // hit at the same distance come in the order they registered.
    std::vector<RaycastHit> raycastAll(vec3 origin, vec3 direction, float maxDistance = kInfinity,
                                       LayerMask mask = kDefaultRaycastLayers,
                                       QueryTriggers triggers = QueryTriggers::Ignore);
    // The same into `out` (replaced), which keeps its capacity: a ray cast every frame
    // allocates nothing once `out` has grown to the most hits it meets.
    void raycastAll(vec3 origin, vec3 direction, float maxDistance, std::vector<RaycastHit>& out,
                    LayerMask mask = kDefaultRaycastLayers, QueryTriggers triggers = QueryTriggers::Ignore);
    // The same into the world's own list, good until the next call of this kind: a caller
    // that reads the hits at once (a sight ray) needs no list of its own.
    std::span<const RaycastHit> raycastAllShared(vec3 origin, vec3 direction, float maxDistance,
                                                 LayerMask mask = kDefaultRaycastLayers,
                                                 QueryTriggers triggers = QueryTriggers::Ignore);
    // The first collider a sphere of `radius` touches as it moves from origin along
    // direction; distance is how far its centre travelled.
    std::optional<RaycastHit> sphereCast(vec3 origin, float radius, vec3 direction, float maxDistance = kInfinity,
                                         LayerMask mask = kDefaultRaycastLayers,
                                         QueryTriggers triggers = QueryTriggers::Ignore);
    // True when something lies on the segment between the two points.
    bool lineTest(vec3 from, vec3 to, LayerMask mask = kDefaultRaycastLayers,
                  QueryTriggers triggers = QueryTriggers::Ignore);

    // Character queries. `self` (usually the motor's own capsule) and every collider whose
    // pair with it is switched off are left out.
    std::optional<RaycastHit> sweepCapsule(const CapsuleCollider::Segment& capsule, vec3 direction, float maxDistance,
                                           const Collider* self = nullptr, LayerMask mask = kDefaultRaycastLayers,
                                           QueryTriggers triggers = QueryTriggers::Ignore);
    // Colliders that the shape overlaps, in registration order.
    std::vector<Collider*> overlapCapsule(const CapsuleCollider::Segment& capsule, const Collider* self = nullptr,
                                          LayerMask mask = kDefaultRaycastLayers,
                                          QueryTriggers triggers = QueryTriggers::Ignore);
    std::vector<Collider*> overlapSphere(vec3 center, float radius, const Collider* self = nullptr,
                                         LayerMask mask = kDefaultRaycastLayers,
                                         QueryTriggers triggers = QueryTriggers::Ignore);

    // Switches collisions between two colliders off (or back on). The switch lasts until
    // it is turned back or one of them is destroyed, across disable and enable.
    void ignoreCollision(const Collider& a, const Collider& b, bool ignore = true);
    bool collisionIgnored(const Collider& a, const Collider& b) const;

    // Frame step 2: trigger enters and leaves.
    void beforeUpdate() override;
    // The collider lists back to the room what is left needs.
    void sceneUnloaded() override;

    // Moves the colliders that moved; every query does this itself.
    void syncTransforms();
    std::size_t colliderCount() const { return parts_.size(); }
    // The collision library's own world, for the benchmark that compares against it.
    btCollisionWorld& bulletWorld();
    // Around every registered collider (empty when there is none).
    Bounds worldBounds();

private:
    friend class Collider;
    // The authored values the moved-collider check compares, packed apart from the Bullet
    // objects so the check runs through one array; same order as parts_.
    struct Watch {
        const Collider* collider = nullptr;
        vec3 center{0};
        ShapeKey key;
        bool trigger = false;  // isTrigger: a solid part of a rigid body shares its body
        bool fresh = true;     // joined since the last trigger step
        bool lively = false;   // its fields changed in play once
    };
    using PairKey = std::pair<std::uint64_t, std::uint64_t>;  // object ids, smaller first
    struct Contact {
        Collider* a = nullptr;  // the trigger (the first one by id when both are)
        Collider* b = nullptr;
        bool aEntered = false;  // enter delivered, so a leave is owed
        bool bEntered = false;
    };

    void add(Collider& c);
    void remove(Collider& c);
    void forget(const Collider& c);
    void sync(bool everyCollider);
    void syncPart(PhysicsPart& part, Watch& watch);
    bool movedWithItsBody(const PhysicsPart& part, const Watch& watch) const;
    void syncBody(PhysicsBody& body);
    void transformMoved(Transform& t, std::uint32_t key) override;
    void transformGone(Transform& t, std::uint32_t key) override;
    // Puts the part in the body it belongs in now: its rigid body's shared one when it can
    // be grouped, else its own.
    void placePart(PhysicsPart& part);
    void leaveBody(PhysicsPart& part);
    void queueBody(PhysicsBody& body);
    void dropCompound(PhysicsBody& body);  // the children are built again at the next sync
    void rebuildShape(PhysicsPart& part, const ColliderShape& shape);
    void releaseShape(PhysicsPart& part);  // no object points at it any more
    void takeOut(PhysicsBody& body);
    // Every overlapping reportable pair, by key, into `found` (replaced).
    void findTriggerContacts(std::vector<std::pair<PairKey, Contact>>& found);
    void deliverLeave(const PairKey& key);
    bool reportable(const Collider& a, const Collider& b) const;
    static PairKey keyOf(const Collider& a, const Collider& b);

    World& world_;
    std::unique_ptr<BulletState> bullet_;
    std::vector<RaycastHit> sharedHits_;
    std::vector<std::unique_ptr<PhysicsPart>> parts_;  // registration order
    // The shared bodies of rigid bodies, by the rigid body's object id.
    std::unordered_map<std::uint64_t, std::unique_ptr<PhysicsBody>> groups_;
    std::vector<Watch> watches_;
    std::vector<std::uint32_t> everyQuery_;  // watches_ that a query compares: fresh or lively
    bool everyQueryStale_ = false;
    std::vector<PhysicsPart*> moved_;  // told of a move since their last sync
    std::vector<PhysicsBody*> queued_;  // shared bodies to place again at the next sync
    std::vector<PhysicsPart*> slots_;  // by listener key; null where free
    std::vector<std::uint32_t> freeSlots_;
    std::uint64_t nextSerial_ = 0;
    std::set<PairKey> ignored_;
    // Pairs inside each other, by key: a flat list that stops growing, so enters and leaves
    // allocate nothing once it has held the most pairs a level sees at once.
    std::vector<std::pair<PairKey, Contact>> contacts_;
    std::vector<std::pair<PairKey, Contact>>::iterator findContact(const PairKey& key);
    std::vector<std::pair<PairKey, Contact>> now_;  // the trigger step's scratch, kept at its size
    std::vector<PairKey> ended_;
    static constexpr std::size_t kContactRoom = 64;
    std::size_t addsSinceOptimize_ = 0;
};

} // namespace sk
