#pragma once
// AI: the soldier agent on every enemy and ally. It starts on the nav mesh, stands watch
// or walks a waypoint route, hears and sees targets under the faction rules, engages them
// in timed shot cycles, and (allies) takes the player's orders. All behaviour runs as
// routines owned by this component.
//
// The fields the kit reads and writes (target, factionNum, orderedMove...) are inherited
// from sk::NpcAgent, which says which and why; the rest are declared here. describe()
// lists all of them in the soldier's own order, the order of its data.
//
// The routines, by concern:
//   ai_startup.cpp     enable, before first frame, SpawnNPC, movement and animation primitives
//   ai_perception.cpp  CanSeeTarget, SearchTarget
//   ai_patrol.cpp      StandWatch, Patrol, PickNextWaypoint, PlayFootSteps
//   ai_combat.cpp      AttackTarget, Shoot, RotateTowards, UpdateModelYaw
//   ai_orders.cpp      CommandNPC, GoToPosition, the debug shapes

#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/core/routine.h"
#include "platform/kit/npc_agent.h"
#include "platform/media/audio_clip.h"
#include "platform/physics/raycast_hit.h"

namespace sk {
class ActiveWeapon;
class Animator;
class AudioSource;
class Collider;
class DamageReceiver;
class LegacyAnimation;
class NpcAttack;
class PlayerMotor;
class WeaponInventory;
}  // namespace sk

struct AIAccess;  // the benchmark times one loop step through this

namespace game {

class AI : public sk::NpcAgent {
public:
    // References.
    sk::Ref<sk::Entity> playerObj;
    sk::Ref<sk::Transform> playerTransform;
    sk::Ref<sk::Entity> NPCMgrObj;
    sk::Ref<sk::Entity> weaponObj;
    sk::Ref<sk::PlayerMotor> FPSWalker;
    sk::Ref<sk::NpcAttack> NPCAttackComponent;
    sk::Ref<sk::WeaponInventory> PlayerWeaponsComponent;
    sk::Ref<sk::ActiveWeapon> WeaponBehaviorComponent;
    sk::Ref<sk::DamageReceiver> TargetCharacterDamageComponent;
    sk::Ref<sk::DamageReceiver> CharacterDamageComponent;
    std::vector<sk::Ref<sk::Collider>> colliders;
    bool collisionState = false;
    sk::Ref<sk::LegacyAnimation> AnimationComponent;
    sk::Ref<sk::Animator> AnimatorComponent;
    float animSpeed = 0;
    bool recycleNpcObjOnDeath = false;
    sk::Ref<sk::Transform> objectWithAnims;

    // Movement settings.
    float randomSpawnChance = 1;
    float runSpeed = 6;
    float walkSpeed = 1;
    float walkAnimSpeed = 1;
    float runAnimSpeed = 1;
    float speedAmt = 1;
    float lastRunTime = 0;
    float idleYaw = 0;
    float movingYaw = 0;
    float yawAmt = 0;

    // Faction and relations.
    sk::Ref<sk::Transform> myTransform;
    sk::vec3 upVec = sk::kUp;

    // Route and orders.
    bool patrolOnce = false;
    sk::Ref<sk::Transform> curWayPoint;
    bool playerFollow = false;
    bool animInit = false;
    bool animInitialized = false;
    float commandedTime = 0;
    float talkedTime = 0;
    bool countBackwards = false;
    float pickNextDestDist = 2.5f;
    sk::vec3 startPosition{0};
    float spawnTime = 0;

    // Voice and sounds.
    float vocalVol = 0.7f;
    sk::ClipRef stayFx1;
    sk::ClipRef stayFx2;
    sk::ClipRef followFx1;
    sk::ClipRef followFx2;
    sk::ClipRef jokeFx;
    sk::ClipRef jokeFx2;
    int jokeActivate = 33;
    float jokePlaying = 0;
    int jokeCount = 0;
    sk::ClipList tauntSnds;
    bool cancelAttackTaunt = false;
    float lastTauntTime = 0;
    float tauntDelay = 2;
    float tauntChance = 0.5f;
    float tauntVol = 0.7f;
    sk::ClipList alertSnds;
    float alertVol = 0.7f;
    bool alertTaunt = false;
    sk::Ref<sk::AudioSource> footstepsFx;
    sk::ClipList footSteps;
    float footStepVol = 0.5f;
    float walkStepTime = 1;
    float runStepTime = 1;
    float stepInterval = 0;
    float stepTime = 0;

    // Perception and combat.
    float shootRange = 15;
    float attackRange = 30;
    float listenRange = 30;
    float shotDuration = 0;
    float shootAnimSpeed = 1;
    float shootAngle = 3;
    float delayShootTime = 0.35f;
    float randShotDelay = 0.75f;
    bool drawDebugGizmos = false;
    bool targetVisible = false;
    float lastVisibleTime = 0;
    sk::vec3 targetPos{0};
    float targetRadius = 0;
    float attackTime = -16;
    bool attackFinished = true;
    bool turning = false;
    bool cancelRotate = false;
    bool followed = false;
    float targetDistance = 0;
    sk::vec3 targetDirection{0};
    // point, normal and distance only, as is attackHit; the nearest kKeptHits of the sight ray,
    // which hold the hit that decides on all but a steep ray (the eye is inside the head; a
    // ray down past the soldier's own torso and legs meets them first). Every soldier keeps
    // this room, so it is small.
    std::vector<sk::RaycastHit> hits;
    static constexpr std::size_t kKeptHits = 2;
    static constexpr float kSearchFor = 6;  // seconds a hearing or sighting keeps the search up
    bool sightBlocked = false;
    bool playerIsBehind = false;
    bool pursueTarget = false;
    float timeout = 0;
    bool heardTarget = false;
    bool damagedState = false;
    float lastDamageTime = 0;
    sk::RaycastHit attackHit;

    // Public operations.
    sk::Routine SpawnNPC() override;
    sk::Routine RotateTowards(sk::vec3 position, float rotationSpeed, float turnTimer, bool attacking);
    void CommandNPC() override;
    void GoToPosition(sk::vec3 position, bool runToPos) override;
    void ChangeFaction(int factionChange);

    void onEnable() override;
    void start() override;
    // Each frame: the walk or run the behaviours ask for shows only while the soldier truly
    // moves, at the pace its nav agent truly goes.
    void update() override;
    void onDisable() override;
    void onDrawDebug(sk::DebugDraw& draw) override;

    template <class T>
    static void describe(sk::FieldTable<T>& t);

private:
    friend struct ::AIAccess;


    // Start-up and the primitives every behaviour moves and animates through.
    void addVoices();
    void linkPlayer();
    void InitializeAnim();
    void TravelToPoint(sk::vec3 position);
    void SetSpeed(float speed);
    void stopInPlace();
    void setAnimState(int state);
    int shownAnimState() const;
    void showAnimState();

    // Perception.
    void CanSeeTarget();
    void SearchTarget(sk::vec3 position);

    // Watch and patrol.
    sk::Routine StandWatch();
    sk::Routine Patrol();
    sk::Transform* PickNextWaypoint(sk::Transform* currentWaypoint, int curWaypointNumber);
    sk::Routine PlayFootSteps();
    // Steps 2 to 6 of a loop step: range, collisions, sight test, then engage or ask the registry.
    sk::Routine LookAround();
    void refreshRange();
    void ignorePlayerBody();
    bool somethingToEngage() const;
    void askRegistry();
    void followThePlayer(bool initializeAnim);
    sk::WaitAwaiter stepWait() const;

    // Combat.
    sk::Routine AttackTarget();
    sk::Routine Shoot();
    sk::Routine UpdateModelYaw();
    void taunt();
    float facingAngleTo(sk::vec3 point) const;
    void speak(const sk::ClipRef& clip, bool spatial);

    // What the target is, in the terms the perception rules use.
    sk::Transform* leanPoint() const;
    bool targetIsPlayer() const;          // the player's transform or the lean point
    bool targetIsLiveSoldier() const;     // a soldier whose agent is enabled
    bool targetWorthSeeking() const { return targetIsPlayer() || targetIsLiveSoldier(); }
    float playerBodyHeight() const;       // a quarter of the capsule height
    sk::vec3 aimPointOf(const sk::Transform& t) const;
    sk::vec3 eye() const;
    float now() const;

    sk::Ref<sk::AudioSource> madeFootsteps_;  // the two sources this soldier added
    sk::Ref<sk::AudioSource> madeVoice_;
    sk::RoutineHandle footstepsLoop_;
    sk::RoutineHandle yawLoop_;
    int animIntent_ = 0;  // the "AnimState" the behaviours last asked for
};

template <class T>
void AI::describe(sk::FieldTable<T>& t) {
    t.field("spawned", &T::spawned)
        .field("playerObj", &T::playerObj)
        .field("playerTransform", &T::playerTransform)
        .field("NPCMgrObj", &T::NPCMgrObj)
        .field("weaponObj", &T::weaponObj)
        .field("FPSWalker", &T::FPSWalker)
        .field("NPCAttackComponent", &T::NPCAttackComponent)
        .field("PlayerWeaponsComponent", &T::PlayerWeaponsComponent)
        .field("WeaponBehaviorComponent", &T::WeaponBehaviorComponent)
        .field("TargetCharacterDamageComponent", &T::TargetCharacterDamageComponent)
        .field("CharacterDamageComponent", &T::CharacterDamageComponent)
        .field("NPCSpawnerComponent", &T::NPCSpawnerComponent)
        .field("NPCRegistryComponent", &T::NPCRegistryComponent)
        .field("TargetAIComponent", &T::TargetAIComponent)
        .field("agent", &T::agent)
        .field("colliders", &T::colliders)
        .field("collisionState", &T::collisionState)
        .field("AnimationComponent", &T::AnimationComponent)
        .field("AnimatorComponent", &T::AnimatorComponent)
        .field("animSpeed", &T::animSpeed)
        .field("recycleNpcObjOnDeath", &T::recycleNpcObjOnDeath)
        .field("objectWithAnims", &T::objectWithAnims)
        .field("randomSpawnChance", &T::randomSpawnChance)
        .field("runSpeed", &T::runSpeed)
        .field("walkSpeed", &T::walkSpeed)
        .field("walkAnimSpeed", &T::walkAnimSpeed)
        .field("runAnimSpeed", &T::runAnimSpeed)
        .field("speedAmt", &T::speedAmt)
        .field("lastRunTime", &T::lastRunTime)
        .field("idleYaw", &T::idleYaw)
        .field("movingYaw", &T::movingYaw)
        .field("yawAmt", &T::yawAmt)
        .field("factionNum", &T::factionNum)
        .field("ignoreFriendlyFire", &T::ignoreFriendlyFire)
        .field("playerAttacked", &T::playerAttacked)
        .field("attackedTime", &T::attackedTime)
        .field("myTransform", &T::myTransform)
        .field("upVec", &T::upVec)
        .field("huntPlayer", &T::huntPlayer)
        .field("patrolOnce", &T::patrolOnce)
        .field("walkOnPatrol", &T::walkOnPatrol)
        .field("curWayPoint", &T::curWayPoint)
        .field("waypointGroup", &T::waypointGroup)
        .field("firstWaypoint", &T::firstWaypoint)
        .field("standWatch", &T::standWatch)
        .field("followPlayer", &T::followPlayer)
        .field("followOnUse", &T::followOnUse)
        .field("leadPlayer", &T::leadPlayer)
        .field("orderedMove", &T::orderedMove)
        .field("playerFollow", &T::playerFollow)
        .field("animInit", &T::animInit)
        .field("animInitialized", &T::animInitialized)
        .field("commandedTime", &T::commandedTime)
        .field("talkedTime", &T::talkedTime)
        .field("countBackwards", &T::countBackwards)
        .field("pickNextDestDist", &T::pickNextDestDist)
        .field("startPosition", &T::startPosition)
        .field("spawnTime", &T::spawnTime)
        .field("vocalVol", &T::vocalVol)
        .field("stayFx1", &T::stayFx1)
        .field("stayFx2", &T::stayFx2)
        .field("followFx1", &T::followFx1)
        .field("followFx2", &T::followFx2)
        .field("moveToFx1", &T::moveToFx1)
        .field("moveToFx2", &T::moveToFx2)
        .field("jokeFx", &T::jokeFx)
        .field("jokeFx2", &T::jokeFx2)
        .field("jokeActivate", &T::jokeActivate)
        .field("jokePlaying", &T::jokePlaying)
        .field("jokeCount", &T::jokeCount)
        .field("tauntSnds", &T::tauntSnds)
        .field("cancelAttackTaunt", &T::cancelAttackTaunt)
        .field("lastTauntTime", &T::lastTauntTime)
        .field("tauntDelay", &T::tauntDelay)
        .field("tauntChance", &T::tauntChance)
        .field("tauntVol", &T::tauntVol)
        .field("alertSnds", &T::alertSnds)
        .field("alertVol", &T::alertVol)
        .field("alertTaunt", &T::alertTaunt)
        .field("vocalFx", &T::vocalFx)
        .field("footstepsFx", &T::footstepsFx)
        .field("footSteps", &T::footSteps)
        .field("footStepVol", &T::footStepVol)
        .field("walkStepTime", &T::walkStepTime)
        .field("runStepTime", &T::runStepTime)
        .field("stepInterval", &T::stepInterval)
        .field("stepTime", &T::stepTime)
        .field("shootRange", &T::shootRange)
        .field("attackRange", &T::attackRange)
        .field("listenRange", &T::listenRange)
        .field("shotDuration", &T::shotDuration)
        .field("shootAnimSpeed", &T::shootAnimSpeed)
        .field("attackRangeAmt", &T::attackRangeAmt)
        .field("sneakRangeMod", &T::sneakRangeMod)
        .field("shootAngle", &T::shootAngle)
        .field("delayShootTime", &T::delayShootTime)
        .field("randShotDelay", &T::randShotDelay)
        .field("eyeHeight", &T::eyeHeight)
        .field("drawDebugGizmos", &T::drawDebugGizmos)
        .field("target", &T::target)
        .field("targetVisible", &T::targetVisible)
        .field("lastVisibleTime", &T::lastVisibleTime)
        .field("targetPos", &T::targetPos)
        .field("targetRadius", &T::targetRadius)
        .field("attackTime", &T::attackTime)
        .field("attackFinished", &T::attackFinished)
        .field("turning", &T::turning)
        .field("cancelRotate", &T::cancelRotate)
        .field("followed", &T::followed)
        .field("targetDistance", &T::targetDistance)
        .field("targetDirection", &T::targetDirection)
        .field("hits", &T::hits)
        .field("sightBlocked", &T::sightBlocked)
        .field("playerIsBehind", &T::playerIsBehind)
        .field("targetEyeHeight", &T::targetEyeHeight)
        .field("pursueTarget", &T::pursueTarget)
        .field("lastVisibleTargetPosition", &T::lastVisibleTargetPosition)
        .field("timeout", &T::timeout)
        .field("heardPlayer", &T::heardPlayer)
        .field("heardTarget", &T::heardTarget)
        .field("damaged", &T::damaged)
        .field("damagedState", &T::damagedState)
        .field("lastDamageTime", &T::lastDamageTime)
        .field("searchMask", &T::searchMask)
        .field("attackHit", &T::attackHit);
}

}  // namespace game
