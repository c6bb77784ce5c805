#pragma once
// A small level for the camera: a floor, the kit's player (body with motor, controller,
// iron sights and scripted input), the camera rig (view pivot with mouse look and the
// camera-and-weapon animator; main camera with CameraControl and its animator) and the
// weapons entity with inventory, gun sway and a rifle. Walls come per test.

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "game/camera/camera_control.h"
#include "tests/support/world_fixture.h"

namespace sk {
class ActiveWeapon;
class CameraWeaponAnimator;
class GunSway;
class InputMapper;
class IronSights;
class MouseLook;
class PlayerController;
class PlayerMotor;
class ScriptedInput;
class WeaponInventory;
enum class Action;
}  // namespace sk

// The one door into the rig's private state that the field table does not give.
struct CameraControlAccess {
    static float AdjustLineOfSight(CameraControl& c, sk::vec3 target, sk::vec3 direction) {
        return c.AdjustLineOfSight(target, direction);
    }
};

namespace sk::testing {

inline constexpr int kPlayerLayer = 8;

class CameraRigTest : public WorldTest {
protected:
    CameraRigTest();

    // The rig is built here; its set-up runs in the first frame, so a test changes what
    // should differ from the defaults before stepping.
    Entity& makeWall(vec3 centre, vec3 size, const std::string& tag = "Untagged");

    // A field of the camera by its scene name, as the scenario runner reads it.
    nlohmann::json field(const std::string& name) const;
    float number(const std::string& name) const { return field(name).get<float>(); }
    bool flag(const std::string& name) const { return field(name).get<bool>(); }
    vec2 v2(const std::string& name) const;
    vec3 v3(const std::string& name) const;
    quat rotation(const std::string& name) const;

    void hold(Action a, bool down = true);
    void release(Action a) { hold(a, false); }
    // One frame with the toggle down, one with it up.
    void tapToggle();
    // Into third person, settled for `settle` seconds.
    void enterThirdPerson(float settle = 1.0f);

    Entity* player = nullptr;
    PlayerMotor* motor = nullptr;
    PlayerController* controller = nullptr;
    IronSights* sights = nullptr;
    InputMapper* input = nullptr;
    std::shared_ptr<ScriptedInput> keys;
    Entity* pivot = nullptr;
    MouseLook* look = nullptr;
    CameraWeaponAnimator* anims = nullptr;
    Entity* camera = nullptr;
    CameraControl* cam = nullptr;
    Entity* weapons = nullptr;
    WeaponInventory* inventory = nullptr;
    GunSway* sway = nullptr;
    ActiveWeapon* rifle = nullptr;
};

}  // namespace sk::testing
