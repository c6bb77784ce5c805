#pragma once
// A nav mesh agent: it walks its entity over the nav mesh under it. Enabling it places it
// on the nearest mesh within kPlaceTolerance of its position (and snaps it onto the
// surface); disabling it takes it off. While it is enabled and not stopped, the nav system
// moves it along its path each frame (see nav_system.h), with its speed and acceleration,
// braking to halt at stoppingDistance, at the mesh's height, turning its yaw toward its
// motion at angularSpeed.
//
// Moving the entity by hand carries the agent along: it is placed again where it now
// stands and, if it had a path, plans again from there.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"
#include "platform/nav/nav_mesh.h"

namespace sk {

struct NavSurfaceRuntime;

class NavAgent : public Component {
public:
    // How far the mesh may lie from the agent's position for it to count as on the mesh.
    static constexpr vec3 kPlaceTolerance{0.75f, 0.5f, 0.75f};
    // How far a destination may lie from the mesh: a target's transform may sit at its
    // chest rather than its feet.
    static constexpr vec3 kDestinationTolerance{2.0f, 3.0f, 2.0f};

    float speed = 3.5f;           // metres per second
    float acceleration = 8.0f;    // metres per second per second
    float angularSpeed = 120.0f;  // degrees per second
    float radius = 0.5f;
    float stoppingDistance = 0.0f;
    bool isStopped = false;       // brakes with its acceleration and keeps its path

    bool isOnNavMesh() const;
    // Plans a path at once, so hasPath() answers in the same frame. A target that cannot be
    // reached (off the mesh within NavMesh::kGoalReach, or beyond a gap in it) gives the
    // Partial path to the reachable point nearest it, which the agent walks. The status is
    // false when the agent is not on a mesh (logged: the caller should have checked) or no
    // path leads anywhere near the target (logged once until an order succeeds again); the
    // agent then has no path, the old one being cancelled too.
    NavPathStatus setDestination(vec3 target);
    // How the last setDestination came out.
    const NavPathStatus& pathStatus() const { return state_.pathStatus; }
    // True from a successful setDestination until arrival (remaining distance at most
    // stoppingDistance, or 0.1 m when that is less) or resetPath.
    bool hasPath() const { return state_.hasPath; }
    void resetPath();
    // Along the path to the destination; 0 without a path.
    float remainingDistance() const;
    vec3 velocity() const;
    // The mesh point the path leads to (the last one, once arrived or reset).
    vec3 destination() const { return state_.destination; }
    // Places the agent at a new position, dropping its path; false, and nothing changes,
    // when no mesh takes that position.
    bool warp(vec3 position);

    void onEnable() override;
    void onDisable() override;

    template <class T>
    static void describe(FieldTable<T>& t) {
        t.field("speed", &T::speed);
        t.field("acceleration", &T::acceleration);
        t.field("angularSpeed", &T::angularSpeed);
        t.field("radius", &T::radius);
        t.field("stoppingDistance", &T::stoppingDistance);
    }

private:
    friend class NavSystem;

    // The nav system's record of the agent. Queries bring it up to date (a mesh baked or an
    // entity moved since the last frame), so it changes under const calls.
    struct State {
        NavSurfaceRuntime* surface = nullptr;  // the mesh it stands on; null when off every mesh
        int crowdIndex = -1;
        bool registered = false;    // enabled: the nav system knows it
        bool placementDue = false;  // enabled, or a mesh came or went
        bool hasPath = false;
        bool failureLogged = false;  // since the last order that found a path
        vec3 destination{0};
        vec3 placedAt{0};  // where the nav system last put the entity
        NavPathStatus pathStatus;
    };
    mutable State state_;
};

} // namespace sk
