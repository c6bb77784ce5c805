#pragma once
// The player: hit points, damage from soldiers' shots, death (death sound, input stop,
// then a fade-out in scaled time that reloads the scene), aiming (zoomed), the use action
// on an ally under the crosshair and the move order at the aimed point.
//
// The game extends die (through onDied, between the input stop and the fade-out), the
// trigger entered step (onTriggerEnter) and the per-frame step (update).

#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/routine.h"
#include "platform/kit/damage.h"
#include "platform/media/audio_clip.h"
#include "platform/physics/layer_mask.h"

namespace sk {

class AudioSource;
class InputMapper;
class NpcAgent;
class PlayerMotor;

class PlayerController : public Component {
public:
    float hitPoints = 100;
    float maximumHitPoints = 100;
    Ref<Entity> weaponObj;         // the weapons entity: inventory and gun sway
    bool detachOnStart = false;    // the player's entity leaves its parent when it starts
    float useRange = 2.5f;         // reach of the use action
    float moveOrderRange = 200;
    LayerMask aimMask = kDefaultRaycastLayers;
    float fadeTime = 2;            // scaled seconds of the death fade
    bool reloadSceneAfterFade = true;
    float painKick = 2;            // degrees the view jumps on a hit
    ClipRef dieSound;
    ClipRef painSound;
    Ref<AudioSource> audioSource;  // found on the entity when unset
    Ref<InputMapper> input;        // found on the entity when unset
    Ref<PlayerMotor> motor;        // found on the entity when unset

    // State.
    bool zoomed = false;
    bool dead = false;
    float fadeAmount = 0;  // 0 clear .. 1 black

    virtual void applyDamage(const Damage& damage);
    virtual void die();

    // The ally the use action would command now, or null.
    NpcAgent* allyUnderCrosshair();
    // Where the crosshair meets the world within range, if it meets anything.
    bool aimedPoint(float range, vec3& point);

    template <class T>
    static void describe(FieldTable<T>& t) {
        t.field("hitPoints", &T::hitPoints)
            .field("maximumHitPoints", &T::maximumHitPoints)
            .field("weaponObj", &T::weaponObj)
            .field("detachOnStart", &T::detachOnStart)
            .field("useRange", &T::useRange)
            .field("moveOrderRange", &T::moveOrderRange)
            .field("aimMask", &T::aimMask)
            .field("fadeTime", &T::fadeTime)
            .field("reloadSceneAfterFade", &T::reloadSceneAfterFade)
            .field("painKick", &T::painKick)
            .field("dieSound", &T::dieSound)
            .field("painSound", &T::painSound);
    }

    void start() override;
    void update() override;

protected:
    virtual void onDied() {}  // the game's step between the input stop and the fade-out
    void useAction();
    void moveOrderAction();
    Routine FadeOut();

private:
    void link();
};

}  // namespace sk
