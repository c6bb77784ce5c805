#pragma once
// The window's sound: the world's sources heard through OpenAL, on the system's default
// device. Without a device the game plays on silent, with a warning in the log.
//
// SKIRMISH_AUDIO_TRACE=FILE writes each sound started, and each listener pause and
// resume, with the time in seconds of sound put out: a recording of the run lines up
// with it (the recording test reads both).

#include "platform/core/world.h"

namespace sk::desktop {

void openSound(World& world);

}  // namespace sk::desktop
