#pragma once
// Sounds the kit plays where no source lives: an entity at the point with a source of its
// own, switched off once the clip has played and used again for a later sound.

#include <cstddef>

#include "platform/core/math.h"
#include "platform/media/audio_clip.h"

namespace sk {

class World;

void playClipAt(World& world, const ClipRef& clip, vec3 position, float volume = 1.0f);

// Makes `count` such entities ahead of need, kept across scene loads, so that a fight
// makes none.
void reserveClipsAtPoint(World& world, std::size_t count);

}  // namespace sk
