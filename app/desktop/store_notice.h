#pragma once
// The notice over the game while the prefs store cannot save: the player must know that
// what they win now is not kept.

#include "platform/core/math.h"
#include "platform/core/prefs.h"

namespace sk::desktop {

class Batch2D;

inline constexpr const char* kNotSavedNotice = "progress is not being saved";

// Draws the notice at the top of the window while saving fails (the window's answer to
// PlaySurface::savingFails); between the batch's begin and end, after everything else.
void drawStoreNotice(Batch2D& batch, bool savingFails, vec2 window);

// Exit code 3 with the reason on stderr when the run ends with writes the disk would not take.
int progressSavedAtEnd(PrefsStore& prefs);

}  // namespace sk::desktop
