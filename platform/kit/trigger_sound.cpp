/*
 * Checks the entering collider's own entity for the tag, then plays the clip at the trigger's
 * position.
 */
#include "platform/kit/trigger_sound.h"

#include "platform/core/entity.h"
#include "platform/physics/collider.h"
#include "platform/kit/kit_audio.h"

namespace sk {

void TriggerSound::onTriggerEnter(Collider& other) {
    if (other.entity().compareTag(tag)) playClipAt(world(), clip, transform().position(), volume);
}

}  // namespace sk
