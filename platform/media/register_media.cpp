/*
 * Puts three component classes into the caller's type registry, each under a string equal to its
 * class name.
 */
#include "platform/media/register_media.h"

#include "platform/core/field_codecs.h"
#include "platform/media/animator.h"
#include "platform/media/audio_source.h"
#include "platform/media/legacy_animation.h"

namespace sk {

void registerMediaTypes(TypeRegistry& types) {
    types.add<AudioSource>("AudioSource");
    types.add<Animator>("Animator");
    types.add<LegacyAnimation>("LegacyAnimation");
}

} // namespace sk
