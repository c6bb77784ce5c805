#include "tests/game/camera/camera_rig_fixture.h"

#include <stdexcept>

#include "app/game_setup.h"
#include "platform/core/reflect.h"
#include "platform/kit/input_mapper.h"
#include "platform/media/animator.h"
#include "platform/physics/colliders.h"

namespace sk::testing {

CameraRigTest::CameraRigTest() {
    world->clock().markSceneLoaded();
    app::registerGameTypes(world->types());
    EXPECT_TRUE(useShippedContent(*world));

    Entity& floor = world->createEntity("Floor");
    floor.transform().setPosition({0, -0.5f, 0});
    floor.addComponent<BoxCollider>().size = vec3(200, 1, 200);

    Result<PlayerRig> rig = loadShippedPlayer(*world);
    if (!rig) throw std::runtime_error(rig.status().message());
    static_cast<PlayerRig&>(*this) = *rig;
    cam = static_cast<CameraControl*>(link);  // the builder checked it is the game's
}

Entity& CameraRigTest::makeWall(vec3 centre, vec3 size, const std::string& tag) {
    Entity& wall = world->createEntity("Wall");
    wall.setTag(tag);
    wall.transform().setPosition(centre);
    wall.addComponent<BoxCollider>().size = size;
    return wall;
}

nlohmann::json CameraRigTest::field(const std::string& name) const {
    const TypeInfo* type = world->types().of(*cam);
    const FieldInfo* f = type ? type->field(name) : nullptr;
    if (!f) {
        ADD_FAILURE() << "CameraControl has no field " << name;
        return {};
    }
    return f->write(*cam);
}

vec2 CameraRigTest::v2(const std::string& name) const {
    auto j = field(name);
    return {j[0].get<float>(), j[1].get<float>()};
}

vec3 CameraRigTest::v3(const std::string& name) const {
    auto j = field(name);
    return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
}

quat CameraRigTest::rotation(const std::string& name) const { return eulerToQuat(v3(name)); }

void CameraRigTest::hold(Action a, bool down) { keys->set(a, down); }

void CameraRigTest::tapToggle() {
    hold(Action::CameraToggle);
    frames(1);
    release(Action::CameraToggle);
    frames(1);
}

void CameraRigTest::enterThirdPerson(float settle) {
    frames(5);
    tapToggle();
    seconds(settle);
}

}  // namespace sk::testing
