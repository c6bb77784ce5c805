#pragma once
// The autopilot's hands in a mission. Each frame, before the world steps, it looks at the
// battlefield as the player sees it (soldiers tagged "Finish", other soldiers of the enemy
// side in sight, pickups, the crosshair, its own health and ammunition) and answers through
// the player's own controls: move axes, the look axes a mouse would push, fire, aim,
// reload, the weapon keys, sprint and jump. It never touches hit points, ammunition or
// soldiers.
//
// Per frame: perceive, pick a target, pick a goal, pick a weapon, walk the nav path to the
// goal, aim, shoot.
//
// How it fights follows from how soldiers fight: they open fire only from close by (about
// 15 m) but hit hard there, they run at a player they see or hear, and a med kit gives
// little back. So it shoots from farther off, backs away from a soldier that comes close,
// steps out of sight when more than one is near or a fight goes badly, and counts its
// rounds against the soldiers left.

#include <memory>
#include <optional>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/physics/raycast_hit.h"

namespace sk {
class ActiveWeapon;
class Camera;
class InputMapper;
class MouseLook;
class PlayerController;
class PlayerMotor;
class ScriptedInput;
class WeaponInventory;
}  // namespace sk

namespace sk::app {

// A soldier still standing, and where the player would put the crosshair on it.
struct SeenEnemy {
    Ref<Entity> entity;
    vec3 feet{0};
    vec3 head{0};
    vec3 body{0};
    float distance = 0;
    float hitPoints = 0;  // as its health bar shows it
    bool headVisible = false;
    bool bodyVisible = false;
    bool counted = true;  // tagged "Finish": the mission waits for it (reinforcements are not)
    bool visible() const { return headVisible || bodyVisible; }
};

class Fighter {
public:
    // Degrees the view may turn per real second: quick, but a hand on a mouse.
    float turnRate = 540;
    // Beyond this a visible soldier is walked toward instead of shot from where we stand.
    float engageRange = 45;
    // The head is aimed at as far off as the gun's spread stays inside it, and always this
    // close (the headshot bonus counts below 15).
    float minHeadRange = 15;
    // Soldiers fire from about 15 m: one in sight nearer than this is backed away from.
    float standOff = 18;
    // Two soldiers in sight nearer than this are more than we take on in the open.
    float crowdRange = 25;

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
        WeaponInventory* inventory = nullptr;
        ActiveWeapon* weapon = nullptr;
        vec3 feet{0};
        vec3 eye{0};
        float hitPoints = 100;
        float maxHitPoints = 100;
    };

    bool findPlayer(World& world, Player& p);
    ScriptedInput& controls(InputMapper& input);
    // perceive
    void perceive(World& world, const Player& p);
    SeenEnemy look(World& world, const Player& p, Entity& soldier);
    const SeenEnemy* pickTarget();
    // decide
    std::optional<vec3> pickGoal(World& world, const Player& p, const SeenEnemy* target);
    void noteDamage(World& world, const Player& p);
    std::optional<vec3> takeCover(World& world, const Player& p);
    std::optional<vec3> findCover(World& world, const Player& p);
    std::optional<vec3> keepDistance(World& world, const Player& p);
    bool stalled(World& world, const SeenEnemy& target);
    std::optional<vec3> ammoCrate(World& world, const Player& p);
    bool shortOfAmmo(const Player& p) const;
    std::optional<vec3> nearestPickup(World& world, const Player& p, const char* tag, float within);
    bool seenFrom(World& world, const Player& p, vec3 eye, vec3 spot);
    void pickWeapon(const Player& p, const SeenEnemy* target);
    // move, aim, shoot
    vec3 walk(World& world, const Player& p, std::optional<vec3> goal);
    void aim(World& world, const Player& p, const SeenEnemy* target, vec3 moveDir);
    void shoot(World& world, const Player& p, const SeenEnemy* target);
    bool crosshairOnEnemy(World& world, const Player& p);
    float reach(const Player& p, float markHalfWidth) const;

    std::shared_ptr<ScriptedInput> keys_;
    Ref<InputMapper> mapper_;
    std::vector<SeenEnemy> enemies_;
    Ref<Entity> target_;
    std::vector<RaycastHit> sightHits_;  // kept between sight tests, so they allocate nothing

    std::vector<vec3> path_;
    std::optional<vec3> pathGoal_;
    float pathTime_ = -100;

    float lastHitPoints_ = -1;
    float hurtTotal_ = 0;  // damage taken lately, decaying
    std::optional<vec3> cover_;
    float coverUntil_ = -100;
    std::optional<vec3> backOff_;
    float backOffUntil_ = -100;
    std::optional<vec3> usedCrate_;  // the ammunition crate last stepped into
    bool nearCrate_ = false;         // this frame's goal is a crate a few steps off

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
    int weaponWanted_ = -1;  // the slot whose number key is down, or none
};

} // namespace sk::app
