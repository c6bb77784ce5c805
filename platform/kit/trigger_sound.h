#pragma once
// A sound where something is touched: a pickup taken, a door sensor tripped. When a
// collider whose entity carries `tag` enters this entity's trigger volume, `clip` plays
// once at the trigger, and goes on playing even if the trigger is switched off by the same
// touch (a pickup is).

#include <string>

#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/media/audio_clip.h"

namespace sk {

class TriggerSound : public Component {
public:
    ClipRef clip;
    float volume = 1;
    std::string tag = "Player";

    void onTriggerEnter(Collider& other) override;

    template <class T>
    static void describe(FieldTable<T>& t) {
        t.field("clip", &T::clip).field("volume", &T::volume).field("tag", &T::tag);
    }
};

}  // namespace sk
