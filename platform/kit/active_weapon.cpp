/*
 * Runs the weapon frame by frame: update fills in missing links, notes the trigger's release,
 * handles the reload key, then fires unless the player is dead or the camera is orbiting. fire
 * checks timing and ammunition, spends a round, sends the shot along the camera's view with random
 * spread and adds recoil. Reloading is a routine that keeps the reloading flag up across its wait,
 * and ready refuses shots meanwhile.
 */
#include "platform/kit/active_weapon.h"

#include <algorithm>

#include "platform/core/camera.h"
#include "platform/core/world.h"
#include "platform/kit/camera_rig_link.h"
#include "platform/kit/damage.h"
#include "platform/kit/input_mapper.h"
#include "platform/kit/kit_audio.h"
#include "platform/kit/mouse_look.h"
#include "platform/kit/player_controller.h"
#include "platform/kit/shot.h"
#include "platform/kit/weapon_inventory.h"
#include "platform/media/audio_source.h"

namespace sk {

// Fills only unset links, so update and fire can repeat it to pick up objects that were not there
// at start.
void ActiveWeapon::link() {
    if (!audioSource) audioSource = getComponent<AudioSource>();
    if (!input) input = world().findObjectOfType<InputMapper>();
    if (!inventory) inventory = entity().getComponentInParent<WeaponInventory>();
    if (!player) player = world().findObjectOfType<PlayerController>();
    if (!mouseLook) mouseLook = world().findObjectOfType<MouseLook>();
}

void ActiveWeapon::start() { link(); }

void ActiveWeapon::onDisable() {
    // Put away mid-reload: the reload is lost with its routine, not half-applied later.
    reloading = false;
}

bool ActiveWeapon::ready() const {
    float now = world().clock().time();
    // Without an inventory the switch counts as made at -16, so a readyTime of 0.5 has already
    // passed at time 0.
    float switched = inventory ? inventory->lastSwitchTime : -16.0f;
    return now >= switched + readyTime && !reloading && !(inventory && inventory->offhandThrowActive);
}

void ActiveWeapon::update() {
    link();
    // With no time elapsed the whole step is skipped, key presses included.
    if (!input || world().clock().deltaTime() <= 0) return;
    float now = world().clock().time();
    if (input->released(Action::Fire)) releaseTime = now;
    if (input->pressed(Action::Reload)) reload();

    CameraRigLink* cam = CameraRigLink::find(world());
    bool mayShoot = !(player && player->dead) && !(cam && cam->rotating);
    bool trigger = automatic ? input->held(Action::Fire) : input->pressed(Action::Fire);
    if (mayShoot && trigger) fire();
}

bool ActiveWeapon::fire() {
    link();
    float now = world().clock().time();
    if (!ready() || now < lastShotTime + fireRate) return false;
    if (bulletsLeft <= 0) {
        if (audioSource && emptySound) audioSource->playOneShot(emptySound);
        // A dry pull uses up the fireRate interval too; otherwise a held automatic with no reserve
        // would click every frame.
        lastShotTime = now;
        reload();
        return false;
    }
    Camera* cam = Camera::main(world());
    // Checked before the round is spent, so a missing camera costs no ammunition.
    if (!cam) return false;

    --bulletsLeft;
    ++shotsFired;
    lastShotTime = now;
    shootStartTime = now;
    if (audioSource && fireSound) audioSource->playOneShot(fireSound);

    float cone = (player && player->zoomed) ? aimSpread : spread;
    Random& r = world().random();
    Transform& view = cam->transform();
    // The two offsets are drawn separately and applied before the view's rotation, so they turn
    // the shot about the camera's own axes. With a spread of 1.5 each lies between -1.5 and 1.5
    // degrees.
    vec3 dir = view.rotation() * (eulerToQuat({r.range(-cone, cone), r.range(-cone, cone), 0}) * kForward);
    lastShotDirection = dir;

    Damage hit;
    hit.amount = damage;
    hit.direction = dir;
    // Without a player the camera's transform stands in as the attacker.
    hit.attacker = player ? &player->transform() : &view;
    hit.attackerPosition = hit.attacker->position();
    hit.fromPlayer = true;
    hit.bodyForce = force;
    const Transform& shooter = player ? player->transform() : view;
    if (auto struck = fireShot(world(), view.position(), dir, range, bulletMask, shooter, hit))
        playClipAt(world(), impactSound, struck->point);

    // The second value stays within a quarter of recoil: 1.2 gives -0.3 to 0.3.
    if (mouseLook) mouseLook->addRecoil(recoil, r.range(-recoil, recoil) * 0.25f);
    if (bulletsLeft <= 0) reload();
    return true;
}

void ActiveWeapon::reload() {
    if (reloading || bulletsLeft >= bulletsPerClip || ammo <= 0 || !isActiveAndEnabled()) return;
    startRoutine(Reload());
}

Routine ActiveWeapon::Reload() {
    reloading = true;
    if (audioSource && reloadSound) audioSource->playOneShot(reloadSound);
    co_await wait(reloadTime);
    // Counted after the wait, so an interrupted reload moves nothing. With 30 per clip, 12 left
    // and 10 in reserve, min(18, 10) moves 10: 22 in the magazine, 0 in reserve.
    int moved = std::min(bulletsPerClip - bulletsLeft, ammo);
    bulletsLeft += moved;
    ammo -= moved;
    reloading = false;
}

}  // namespace sk
