#pragma once
// A nav mesh surface: while enabled, the nav system holds a mesh baked from the
// navigation-static, non-trigger colliders on this entity and its descendants; disabling
// it drops the mesh, and the agents on it are off the mesh until another one takes them.
// Switching on a mode's environment is what gives its soldiers a mesh.

#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/nav/nav_build_settings.h"

namespace sk {

class NavMesh;

class NavMeshSurface : public Component {
public:
    float agentRadius = NavBuildSettings{}.agentRadius;
    float agentHeight = NavBuildSettings{}.agentHeight;
    float agentMaxClimb = NavBuildSettings{}.agentMaxClimb;
    float agentMaxSlope = NavBuildSettings{}.agentMaxSlope;
    float cellSize = NavBuildSettings{}.cellSize;
    float cellHeight = NavBuildSettings{}.cellHeight;
    float minRegionArea = NavBuildSettings{}.minRegionArea;

    NavBuildSettings buildSettings() const;
    // The baked mesh; null while disabled or when there was nothing to build from.
    const NavMesh* navMesh() const;
    // Bake again from the colliders as they are now (level geometry moved or switched).
    // The agents on it are placed again and lose their paths.
    void rebuild();

    void onEnable() override;
    void onDisable() override;

    template <class T>
    static void describe(FieldTable<T>& t) {
        t.field("agentRadius", &T::agentRadius);
        t.field("agentHeight", &T::agentHeight);
        t.field("agentMaxClimb", &T::agentMaxClimb);
        t.field("agentMaxSlope", &T::agentMaxSlope);
        t.field("cellSize", &T::cellSize);
        t.field("cellHeight", &T::cellHeight);
        t.field("minRegionArea", &T::minRegionArea);
    }
};

} // namespace sk
