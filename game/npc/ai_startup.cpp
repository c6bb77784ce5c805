// The soldier's start-up and spawning, and the movement and animation primitives that
// every behaviour goes through.

#include "game/camera/camera_control.h"
#include "game/npc/ai.h"
#include "platform/core/camera.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/kit/damage_receiver.h"
#include "platform/kit/npc_attack.h"
#include "platform/kit/npc_registry.h"
#include "platform/kit/player_controller.h"
#include "platform/kit/player_motor.h"
#include "platform/kit/waypoint_group.h"
#include "platform/kit/weapon_inventory.h"
#include "platform/media/animator.h"
#include "platform/media/audio_source.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/physics/collider.h"

namespace game {

using namespace sk;

namespace {
// Layers 0, 10, 11, 13 and 20: what a soldier's sight ray and shots can hit.
constexpr std::uint32_t kSearchLayers = 1059841;
// Slower than this a soldier stands; up to this much above its walking speed it walks.
constexpr float kStandingSpeed = 0.2f;
constexpr float kPaceMargin = 0.25f;
constexpr const char* kNoNavMesh =
    "<color=red>NPC can't find Navmesh:</color> Please bake Navmesh for this scene or reposition NPC closer to navmesh.";

void voiceSettings(AudioSource& source, float volume) {
    source.setVolume(volume);
    source.setSpatialBlend(1);
    source.setPitch(1);
    source.setDopplerLevel(0);
    source.setBypassEffects(true);
    source.setBypassListenerEffects(true);
    source.setBypassReverbZones(true);
    source.setMaxDistance(10);
    source.setRolloffMode(RolloffMode::Linear);
    source.setPlayOnAwake(false);
}
}  // namespace

float AI::now() const { return world().clock().time(); }

vec3 AI::eye() const { return transform().position() + upVec * eyeHeight; }

void AI::onEnable() {
    myTransform = &transform();
    upVec = kUp;
    startPosition = transform().position();
    timeout = 0;
    attackedTime = -16;
    if (jokeFx) jokePlaying = -2 * jokeFx->length;
    collisionState = false;
    addVoices();
    searchMask = LayerMask(kSearchLayers);
    if (!objectWithAnims) objectWithAnims = &transform();
    AnimatorComponent = objectWithAnims->entity().getComponent<Animator>();
    linkPlayer();
    NPCAttackComponent = getComponent<NpcAttack>();
    CharacterDamageComponent = getComponent<DamageReceiver>();
    colliders.clear();
    for (Collider* c : entity().getComponentsInChildren<Collider>(true)) colliders.emplace_back(c);
    attackRangeAmt = attackRange;
    setAnimState(0);
    if (!spawned) {
        stopAllRoutines();
        startRoutine(SpawnNPC());
    }
}

// Two sources per soldier for its whole life; a later enable sets them up again rather than
// piling up new ones.
void AI::addVoices() {
    if (!madeFootsteps_) {
        madeFootsteps_ = &entity().addComponent<AudioSource>();
        // a step's sound (the longest shipped is 0.22 s) is over before the next but one,
        // even at a run (0.32 s a step)
        madeFootsteps_->setOneShotRoom(2);
    }
    footstepsFx = madeFootsteps_;
    voiceSettings(*madeFootsteps_, footStepVol);
    if (!madeVoice_) {
        madeVoice_ = &entity().addComponent<AudioSource>();
        madeVoice_->setOneShotRoom(0);  // speech plays the source's own clip
    }
    vocalFx = madeVoice_;
    voiceSettings(*madeVoice_, vocalVol);
}

// The player as the camera rig knows it. The rig takes its weapons entity from the player
// controller at its own set-up, which may come after ours, so we look there too.
void AI::linkPlayer() {
    Camera* cam = Camera::main(world());
    CameraControl* rig = cam ? cam->getComponent<CameraControl>() : nullptr;
    if (!rig) return;
    playerObj = rig->playerObj;
    playerTransform = playerObj ? &playerObj->transform() : nullptr;
    Entity* weapons = rig->weaponObj.get();
    if (!weapons && playerObj)
        if (auto* controller = playerObj->getComponent<PlayerController>()) weapons = controller->weaponObj.get();
    weaponObj = weapons;
    PlayerWeaponsComponent = weapons ? weapons->getComponentInChildren<WeaponInventory>(true) : nullptr;
    FPSWalker = playerObj ? playerObj->getComponent<PlayerMotor>() : nullptr;
}

void AI::start() {
    hits.reserve(kKeptHits);  // a sight ray never grows it
    NPCMgrObj = world().find(kNpcManagerName);
    NPCRegistryComponent = NPCMgrObj ? NPCMgrObj->getComponent<NpcRegistry>() : nullptr;
    if (NPCRegistryComponent) NPCRegistryComponent->registerAgent(*this);

    // The rig may have come into the scene after us.
    if (!FPSWalker || !PlayerWeaponsComponent) linkPlayer();
    if (Camera* cam = Camera::main(world()))
        if (auto* rig = cam->getComponent<CameraControl>()) playerObj = rig->playerObj;
    agent = getComponent<NavAgent>();

    if (world().random().value() > randomSpawnChance) {
        // Out of the list at once, so that no other soldier's search meets it this frame.
        if (NPCRegistryComponent) NPCRegistryComponent->unregisterAgent(*this);
        stopAllRoutines();
        world().destroy(entity());
    }
}

// Routines end with the disable; so do the shot cycle and the turn they were running.
void AI::onDisable() {
    attackFinished = true;
    turning = false;
}

Routine AI::SpawnNPC() {
    co_await wait(0.1f);

    if (!agent) agent = getComponent<NavAgent>();
    NavAgent* nav = agent.get();
    if (nav) {
        nav->setEnabled(false);
        nav->setEnabled(true);
        nav->speed = runSpeed;
        nav->acceleration = 60;
    }

    if (!nav || !nav->isOnNavMesh()) {
        co_await nextFrame();
        if (!nav || !nav->isOnNavMesh()) {
            world().log().error(kNoNavMesh);
            co_return;
        }
    }

    spawnTime = now();
    if (!footstepsLoop_.running()) footstepsLoop_ = startRoutine(PlayFootSteps());
    if (objectWithAnims && objectWithAnims.get() != &transform() && !yawLoop_.running())
        yawLoop_ = startRoutine(UpdateModelYaw());

    if (huntPlayer) {
        factionNum = 2;
        target = playerTransform;
        targetEyeHeight = playerBodyHeight();
        attackRange = 2048;
        if (target) lastVisibleTargetPosition = aimPointOf(*target);
        startRoutine(AttackTarget());
        speedAmt = runSpeed;
        if (playerTransform) TravelToPoint(playerTransform->position());
        co_return;
    }

    Transform* first = waypointGroup ? waypointGroup->at(firstWaypoint - 1) : nullptr;
    if (!standWatch && first) {
        curWayPoint = first;
        speedAmt = runSpeed;
        startPosition = first->position() + routeOffset;
        TravelToPoint(startPosition);
        startRoutine(Patrol());
        co_return;
    }

    TravelToPoint(startPosition);
    startRoutine(StandWatch());
}

void AI::InitializeAnim() {
    if (animInit || animInitialized) {
        animInit = false;
    } else {
        animInit = true;
        animInitialized = true;
    }
}

void AI::TravelToPoint(vec3 position) {
    if (!attackFinished) return;  // never during a shot cycle
    NavAgent* nav = agent.get();
    if (!nav || !nav->isOnNavMesh()) return;
    nav->setDestination(position);
    nav->isStopped = false;
    nav->speed = speedAmt;
    SetSpeed(speedAmt);
}

void AI::SetSpeed(float speed) {
    bool hasPath = agent && agent->hasPath();
    if (speed > walkSpeed && hasPath) {
        setAnimState(2);
        stepInterval = runStepTime;
    } else if (speed > 0 && hasPath) {
        setAnimState(1);
        stepInterval = walkStepTime;
    } else {
        // The attack pose stays up for the 2 seconds after a shot.
        if (attackFinished && attackTime < now()) setAnimState(0);
        stepInterval = -1;
    }
}

void AI::stopInPlace() {
    speedAmt = 0;
    if (agent) agent->isStopped = true;
    SetSpeed(0);
    if (attackFinished && attackTime < now()) setAnimState(0);
}

void AI::setAnimState(int state) {
    animIntent_ = state;
    showAnimState();
}

// A soldier sent somewhere it cannot get to, or held up on the way, stands: no running on
// the spot. Walk and run follow the speed the nav agent really has.
int AI::shownAnimState() const {
    if (animIntent_ != 1 && animIntent_ != 2) return animIntent_;
    const NavAgent* nav = agent.get();
    vec3 v = nav && nav->isActiveAndEnabled() ? nav->velocity() : vec3(0);
    const float speed = glm::length(vec3(v.x, 0, v.z));
    if (speed < kStandingSpeed) return 0;
    return speed > walkSpeed + kPaceMargin ? 2 : 1;
}

void AI::showAnimState() {
    Animator* anim = AnimatorComponent.get();
    if (!anim) return;
    const int shown = shownAnimState();
    if (anim->getInteger("AnimState") != shown) anim->setInteger("AnimState", shown);
}

void AI::update() { showAnimState(); }

void AI::ChangeFaction(int factionChange) {
    target.reset();
    factionNum = factionChange;
}

}  // namespace game
