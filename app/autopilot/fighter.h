#pragma once
// The autopilot's hands in a mission. Each frame, before the world steps, it looks at the
// battlefield as the player sees it (soldiers tagged "Finish", pickups, the crosshair) and
// answers through the player's own controls: move axes, the look axes a mouse would push,
// fire, aim, reload, sprint and jump. It never touches hit points, ammunition or soldiers.
//
// Per frame: perceive, pick a target, pick a goal, walk the nav path to it, aim, shoot.

#include <memory>
#include <optional>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/world.h"

namespace sk {
class ActiveWeapon;
class Camera;
class InputMapper;
class MouseLook;
class PlayerController;
class PlayerMotor;
class ScriptedInput;
}  // namespace sk

namespace sk::app {

// A soldier still in the count, and where the player would put the crosshair on it.
struct SeenEnemy {
    Ref<Entity> entity;
    vec3 feet{0};
    vec3 head{0};
    vec3 body{0};
    float distance = 0;
    float hitPoints = 0;  // as its health bar shows it
    bool headVisible = false;
    bool bodyVisible = false;
    bool visible() const { return headVisible || bodyVisible; }
};

class Fighter {
public:
    // Degrees the view may turn per real second: quick, but a hand on a mouse.
    float turnRate = 540;
    // Beyond this a visible soldier is walked toward instead of shot from where we stand.
    float engageRange = 45;
    // Closer than this the head is worth aiming at (the headshot bonus counts below 15).
    float headRange = 20;

    void frame(World& world);
    // Lets go of every control (the autopilot is switched off or the mission is over).
    void release();

    // The soldiers seen in the last frame, nearest first.
    const std::vector<SeenEnemy>& enemies() const { return enemies_; }
    // The nav path being walked, start first.
    const std::vector<vec3>& route() const { return path_; }

private:
    struct Player {
        PlayerMotor* motor = nullptr;
        PlayerController* controller = nullptr;
        MouseLook* look = nullptr;
        InputMapper* input = nullptr;
        Camera* camera = nullptr;
        ActiveWeapon* weapon = nullptr;
        vec3 feet{0};
        vec3 eye{0};
    };

    bool findPlayer(World& world, Player& p);
    ScriptedInput& controls(InputMapper& input);
    void perceive(World& world, const Player& p);
    const SeenEnemy* pickTarget();
    std::optional<vec3> pickGoal(World& world, const Player& p, const SeenEnemy* target);
    std::optional<vec3> nearestPickup(World& world, const Player& p, const char* tag, float within);
    std::optional<vec3> findCover(World& world, const Player& p, const SeenEnemy& threat);
    vec3 walk(World& world, const Player& p, std::optional<vec3> goal);
    void aim(World& world, const Player& p, const SeenEnemy* target, vec3 moveDir);
    void shoot(World& world, const Player& p, const SeenEnemy* target);
    bool crosshairOnEnemy(World& world, const Player& p);

    std::shared_ptr<ScriptedInput> keys_;
    Ref<InputMapper> mapper_;
    std::vector<SeenEnemy> enemies_;
    Ref<Entity> target_;

    std::vector<vec3> path_;
    std::optional<vec3> pathGoal_;
    float pathTime_ = -100;

    float lastHitPoints_ = -1;
    float hurtTotal_ = 0;       // damage taken lately, decaying
    std::optional<vec3> cover_;
    float coverUntil_ = -100;

    vec3 progressAt_{0};
    float progressTime_ = 0;
    float unstickUntil_ = -100;
    float unstickSide_ = 1;

    Ref<Entity> stallTarget_;  // shots that stop landing on one target send us closer
    float stallHp_ = 0;
    float stallSince_ = 0;
    Ref<Entity> stalledOn_;
    float closeInUntil_ = -100;

    bool fireHeld_ = false;
    bool reloadHeld_ = false;
    bool jumpHeld_ = false;
};

} // namespace sk::app
