#pragma once
// A small level for the camera: a floor and the shared player rig (tests/support/
// player_rig.h), whose camera link is the game's CameraControl with its animator; the
// body is on its own layer, which the camera's clip mask leaves out. Walls come per test.

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "game/camera/camera_control.h"
#include "tests/support/player_rig.h"
#include "tests/support/world_fixture.h"

namespace sk {
enum class Action;
}  // namespace sk

namespace game {
// The one door into the rig's private state that the field table does not give.
struct CameraControlAccess {
    static float AdjustLineOfSight(CameraControl& c, sk::vec3 target, sk::vec3 direction) {
        return c.AdjustLineOfSight(target, direction);
    }
};
}  // namespace game

namespace sk::testing {

inline constexpr int kPlayerLayer = 8;

class CameraRigTest : public WorldTest, protected PlayerRig {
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

    game::CameraControl* cam = nullptr;  // the rig's camera link
};

}  // namespace sk::testing
