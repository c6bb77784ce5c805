#pragma once
// A soldier's weapon. fire() starts a burst at the agent's target: the first shot at
// once, then one shot per fireRate for burstShots plus a random 0..randomExtraShots more,
// for as long as the target stays valid. A call while reloading, within fireInterval of
// the last burst's start, or on a switched-off unit (a dead soldier's) does nothing. Each
// shot leaves the agent's eye point toward its lastVisibleTargetPosition (spread by
// inaccuracy beyond 2.5 units) against its searchMask, and damages what it hits.

#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/routine.h"
#include "platform/media/audio_clip.h"

namespace sk {

class AudioSource;
class NpcAgent;

class NpcAttack : public Component {
public:
    float fireRate = 0.12f;     // seconds between the shots of a burst
    float fireInterval = 0.6f;  // seconds between burst starts
    int burstShots = 3;
    int randomExtraShots = 2;
    float inaccuracy = 0.4f;    // spread of the aim point, units, at targets beyond 2.5
    float damage = 8;
    float range = 200;
    float force = 2;
    int bulletsPerClip = 30;
    int bulletsLeft = 30;
    float reloadTime = 2.2f;
    ClipRef fireSound;
    ClipRef reloadSound;
    ClipRef impactSound;           // where a shot strikes
    Ref<AudioSource> audioSource;  // found on the entity when unset
    Ref<NpcAgent> AIComponent;     // found on the entity when unset

    // State.
    bool reloading = false;
    float lastBurstTime = -16;
    int shotsFired = 0;  // in the life of the unit
    vec3 lastShotDirection{0, 0, 1};  // world direction of the last shot, inaccuracy included

    void fire();
    bool bursting() const { return burst_.running(); }

    template <class T>
    static void describe(FieldTable<T>& t) {
        t.field("fireRate", &T::fireRate)
            .field("fireInterval", &T::fireInterval)
            .field("burstShots", &T::burstShots)
            .field("randomExtraShots", &T::randomExtraShots)
            .field("inaccuracy", &T::inaccuracy)
            .field("damage", &T::damage)
            .field("range", &T::range)
            .field("force", &T::force)
            .field("bulletsPerClip", &T::bulletsPerClip)
            .field("reloadTime", &T::reloadTime)
            .field("fireSound", &T::fireSound)
            .field("reloadSound", &T::reloadSound)
            .field("impactSound", &T::impactSound);
    }

    void start() override;

protected:
    // One shot along the agent's aim; the game may override to add its effects.
    virtual void shoot(NpcAgent& agent);

private:
    Routine Burst(int shots);
    Routine Reload();
    bool targetValid(NpcAgent& agent);
    NpcAgent* agent();

    RoutineHandle burst_;
};

}  // namespace sk
