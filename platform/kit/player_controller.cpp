/*
 * Drives the player from input to death. Each living frame sets the zoom flag from held input and
 * turns presses into a use action or a move order, both aimed by a ray from the main camera that
 * skips the player's own hierarchy. Damage arrives from outside, lowers the hit points and leads
 * to death at zero or below. The dead flag then blocks the frame step, further damage and a second
 * death, while a routine fades the view and can load the active scene again.
 */
#include "platform/kit/player_controller.h"

#include "platform/core/camera.h"
#include "platform/core/scene.h"
#include "platform/core/world.h"
#include "platform/kit/camera_rig_link.h"
#include "platform/kit/hit_feed.h"
#include "platform/kit/input_mapper.h"
#include "platform/kit/mouse_look.h"
#include "platform/kit/npc_agent.h"
#include "platform/kit/npc_registry.h"
#include "platform/kit/player_motor.h"
#include "platform/kit/shot.h"
#include "platform/media/audio_source.h"

namespace sk {

// Fills only references that are still unset, so it can be repeated freely; applyDamage does so in
// case a hit lands before start has run.
void PlayerController::link() {
    if (!audioSource) audioSource = getComponent<AudioSource>();
    if (!input) input = getComponent<InputMapper>();
    if (!motor) motor = getComponent<PlayerMotor>();
}

void PlayerController::start() {
    link();
    if (detachOnStart) {
        // Detached, the scene root is the body's usual place, not its old parent.
        transform().setParent(nullptr);
        // PlayerMotor::onEnable may have recorded the old parent as the root, and followPlatform
        // would put the body back under it at the next ground probe.
        if (motor) motor->rootObj.reset();
    }
}

void PlayerController::update() {
    if (dead || !input) return;
    zoomed = input->held(Action::Zoom);
    if (input->pressed(Action::Use)) useAction();
    if (input->pressed(Action::MoveOrder)) moveOrderAction();
}

void PlayerController::applyDamage(const Damage& damage) {
    if (dead) return;
    link();
    HitFeed& feed = world().service<HitFeed>();
    ++feed.hurts;
    feed.lastAttackerPosition = damage.attacker ? damage.attacker->position() : damage.attackerPosition;
    feed.lastHurtAmount = damage.amount;
    hitPoints -= damage.amount;
    if (audioSource && painSound) audioSource->playOneShot(painSound);
    // The kick is a first-person cue; from a pulled-back third-person camera it reads as
    // a jolt of the whole picture, so it shrinks with the camera's distance.
    float kick = painKick;
    // With zoomDistance 1 and currentDistance 3, a painKick of 2 becomes 0.5. The floor of 1 keeps
    // a very close camera from enlarging the kick.
    if (CameraRigLink* cam = CameraRigLink::find(world()); cam && cam->thirdPersonActive)
        kick /= std::max(1.0f, cam->zoomDistance + cam->currentDistance);
    if (MouseLook* look = world().findObjectOfType<MouseLook>()) look->addRecoil(kick, 0);
    if (hitPoints <= 0) die();
}

void PlayerController::die() {
    if (dead) return;
    // Set before the sounds and onDied, so a call back into die or applyDamage from the game's
    // override returns at once.
    dead = true;
    zoomed = false;
    if (audioSource && dieSound) audioSource->playOneShot(dieSound);
    if (input) input->inputEnabled = false;
    if (motor) motor->moveEnabled = false;
    onDied();
    startRoutine(FadeOut());
}

Routine PlayerController::FadeOut() {
    // Scaled frame time: a paused game holds the fade, and whatever paused it stays up.
    while (fadeAmount < 1) {
        co_await nextFrame();
        // At a fadeTime of 2, a 0.02 s frame adds 0.01. The 0.001 floor avoids dividing by zero,
        // so a fadeTime of 0 finishes in about one frame.
        fadeAmount = std::min(1.0f, fadeAmount + world().clock().deltaTime() / std::max(fadeTime, 0.001f));
    }
    if (reloadSceneAfterFade) world().scenes().loadScene(world().scenes().activeName());
}

bool PlayerController::aimedPoint(float range, vec3& point) {
    Camera* cam = Camera::main(world());
    if (!cam) return false;
    Transform& view = cam->transform();
    auto hit = traceShot(world(), view.position(), view.forward(), range, aimMask, transform());
    if (!hit) return false;
    point = hit->point;
    return true;
}

NpcAgent* PlayerController::allyUnderCrosshair() {
    Camera* cam = Camera::main(world());
    if (!cam) return nullptr;
    Transform& view = cam->transform();
    auto hit = traceShot(world(), view.position(), view.forward(), useRange, aimMask, transform());
    if (!hit) return nullptr;
    // Only the nearest hit is considered, so a wall in front hides an ally. The search goes up the
    // hierarchy because the collider struck may sit below the agent's entity.
    NpcAgent* agent = hit->transform->entity().getComponentInParent<NpcAgent>();
    if (agent && agent->factionNum == 1 && agent->followOnUse && agent->isActiveAndEnabled()) return agent;
    return nullptr;
}

void PlayerController::useAction() {
    if (NpcAgent* ally = allyUnderCrosshair()) ally->CommandNPC();
}

void PlayerController::moveOrderAction() {
    vec3 point;
    if (!aimedPoint(moveOrderRange, point)) return;
    if (NpcRegistry* registry = NpcRegistry::find(world())) registry->moveOrder(point);
}

}  // namespace sk
