#pragma once
// Sounds the kit plays where no source lives: a short-lived entity at the point, gone
// once the clip has played.

#include "platform/core/math.h"
#include "platform/media/audio_clip.h"

namespace sk {

class World;

void playClipAt(World& world, const ClipRef& clip, vec3 position, float volume = 1.0f);

}  // namespace sk
