/*
 * Builds a world with a floor and a player rig whose camera carries a CameraControl, and lets
 * tests read that camera and press its keys. The rig builder calls back for the camera link, which
 * is where `cam` is set. Readers go through the reflected field table, so private state is reached
 * by name; the key helpers change the held actions and step frames so that the camera notices.
 */
#include "tests/game/camera/camera_rig_fixture.h"

#include "game/camera/register.h"
#include "platform/core/reflect.h"
#include "platform/kit/input_mapper.h"
#include "platform/media/animator.h"
#include "platform/physics/colliders.h"

namespace sk::testing {

CameraRigTest::CameraRigTest() {
    world->clock().markSceneLoaded();
    game::registerCameraTypes(world->types());

    Entity& floor = world->createEntity("Floor");
    // A box one metre high centred at -0.5 puts the walking surface at y = 0.
    floor.transform().setPosition({0, -0.5f, 0});
    floor.addComponent<BoxCollider>().size = vec3(200, 1, 200);

    PlayerRigParts parts;
    parts.playerLayer = kPlayerLayer;
    parts.cameraLink = [&](Entity& camera) -> CameraRigLink& {
        camera.addComponent<Animator>();
        cam = &camera.addComponent<CameraControl>();
        cam->playerObj = world->findWithTag("Player");  // made just before the camera
        cam->offset = vec2(0.4f, 1.0f);
        cam->clipMask = LayerMask::everything().without(kPlayerLayer).without(kIgnoreRaycastLayer);
        return *cam;
    };
    // Assigning to the PlayerRig base fills the inherited pointers, such as `weapons` and `keys`,
    // that the tests use directly.
    static_cast<PlayerRig&>(*this) = buildPlayerRig(*world, vec3(0), parts);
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
        // Does not stop the test by itself; the null JSON returned next makes the typed readers
        // throw when they convert it.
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
    // Lets the set-up run before the toggle is pressed.
    frames(5);
    tapToggle();
    seconds(settle);
}

}  // namespace sk::testing
