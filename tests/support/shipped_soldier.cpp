#include "tests/support/shipped_soldier.h"

#include "platform/core/scene_file.h"

namespace sk::testing {

Result<Entity*> loadShippedSoldier(World& world, Transform* parent, vec3 feet, float yaw,
                                   const std::function<void(Entity&)>& setup) {
    // Nothing of it is created before the setup has run: in the open build (a scene's being
    // built, whose soldier it is), or else in a build of its own.
    const bool ownBuild = !world.building();
    if (ownBuild) world.beginBuild(world.activeSceneId());
    Result<Entity*> made = instantiatePrefab(world, "prefabs/soldier.json", parent, feet, eulerToQuat({0, yaw, 0}));
    if (made && setup) setup(**made);
    if (!ownBuild) return made;
    std::unique_ptr<World::Build> build = world.endBuild();
    if (made) world.commit(std::move(build));
    else world.abandon(std::move(build));
    return made;
}

} // namespace sk::testing
