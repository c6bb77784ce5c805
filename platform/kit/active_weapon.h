#pragma once
// The weapon in the player's hands: hitscan fire from the camera through location relays
// to damage receivers, a magazine and reserve ammunition, reloads, and the timing values
// the camera reads (ready time after a switch, melee swing delay, release time).
//
// The game extends the before-first-frame step (start) and the per-frame step (update).

#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/routine.h"
#include "platform/media/audio_clip.h"
#include "platform/physics/layer_mask.h"

namespace sk {

class AudioSource;
class InputMapper;
class MouseLook;
class PlayerController;
class WeaponInventory;

class ActiveWeapon : public Component {
public:
    bool owned = false;      // the player has this weapon (its inventory slot is usable)
    float damage = 25;
    float range = 300;
    float fireRate = 0.1f;   // seconds between shots
    bool automatic = true;   // holding fire keeps firing
    float force = 3;
    float spread = 1.5f;     // degrees from the hip
    float aimSpread = 0.2f;  // degrees while zoomed
    float recoil = 1.2f;     // degrees the view kicks per shot
    int bulletsPerClip = 30;
    int bulletsLeft = 30;    // in the magazine
    int ammo = 90;           // in reserve
    float reloadTime = 1.5f;
    float readyTime = 0.5f;  // seconds after a switch before it fires
    float meleeSwingDelay = 0;  // non-zero for melee weapons
    bool silentShots = false;
    bool showAimingCrosshair = false;
    bool scopedAim = false;  // aiming uses the first-person view even from third person
    LayerMask bulletMask = kDefaultRaycastLayers;
    ClipRef fireSound;
    ClipRef reloadSound;
    ClipRef emptySound;
    ClipRef impactSound;              // where a shot strikes
    Ref<AudioSource> audioSource;     // found on the entity when unset
    Ref<InputMapper> input;           // found in the world when unset
    Ref<WeaponInventory> inventory;   // found above the weapon when unset
    Ref<PlayerController> player;     // found in the world when unset
    Ref<MouseLook> mouseLook;         // found in the world when unset

    // State.
    bool reloading = false;
    float shootStartTime = -16;  // game clock of the last shot (soldiers hear it)
    float lastShotTime = -16;
    float releaseTime = 0;       // game clock when fire was last let go
    int shotsFired = 0;
    vec3 lastShotDirection{0, 0, 1};  // world direction of the last shot, spread included

    bool ready() const;
    // One shot now if the weapon may fire; false when it may not.
    bool fire();
    void reload();

    template <class T>
    static void describe(FieldTable<T>& t) {
        t.field("owned", &T::owned)
            .field("damage", &T::damage)
            .field("range", &T::range)
            .field("fireRate", &T::fireRate)
            .field("automatic", &T::automatic)
            .field("force", &T::force)
            .field("spread", &T::spread)
            .field("aimSpread", &T::aimSpread)
            .field("recoil", &T::recoil)
            .field("bulletsPerClip", &T::bulletsPerClip)
            .field("bulletsLeft", &T::bulletsLeft)
            .field("ammo", &T::ammo)
            .field("reloadTime", &T::reloadTime)
            .field("readyTime", &T::readyTime)
            .field("meleeSwingDelay", &T::meleeSwingDelay)
            .field("silentShots", &T::silentShots)
            .field("showAimingCrosshair", &T::showAimingCrosshair)
            .field("scopedAim", &T::scopedAim)
            .field("bulletMask", &T::bulletMask)
            .field("fireSound", &T::fireSound)
            .field("reloadSound", &T::reloadSound)
            .field("emptySound", &T::emptySound)
            .field("impactSound", &T::impactSound);
    }

    void start() override;
    void update() override;
    void onDisable() override;

private:
    Routine Reload();
    void link();
};

}  // namespace sk
