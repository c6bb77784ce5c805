#pragma once
// A body part: its hits reach the character's damage receiver scaled by the part's
// multiplier. Head parts carry a headshot sound; a shot from the player that kills the
// character from close range through the head registers a headshot once per part.
//
// The game extends applyDamage, or onHeadshot, which runs after the kit's headshot step.

#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/kit/damage.h"
#include "platform/media/audio_clip.h"

namespace sk {

class DamageReceiver;
class NpcAgent;

class LocationDamage : public Component {
public:
    float damageMultiplier = 1;
    Ref<DamageReceiver> damageReceiver;  // found at or above the part when unset
    Ref<NpcAgent> AIComponent;           // found at or above the part when unset
    ClipRef headshotSound;               // set only on head parts
    float headshotRange = 15;            // a headshot must come from closer than this
    bool headshotRegistered = false;     // never cleared: one headshot per part

    vec3 position() const { return transform().position(); }

    virtual void applyDamage(const Damage& damage);

    template <class T>
    static void describe(FieldTable<T>& t) {
        t.field("damageMultiplier", &T::damageMultiplier)
            .field("damageReceiver", &T::damageReceiver)
            .field("headshotSound", &T::headshotSound)
            .field("headshotRange", &T::headshotRange);
    }

    void start() override;

protected:
    void forward(const Damage& damage);
    bool headshotQualifies(const Damage& damage, bool wasAlive) const;
    void registerHeadshot();
    virtual void onHeadshot() {}

private:
    void link();
};

}  // namespace sk
