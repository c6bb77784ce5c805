#pragma once
// The legacy animation component. Scenes still carry it on some rigs and behaviours hold
// a reference to it, but nothing of the game plays through it, so it is a role only.

#include "platform/core/component.h"

namespace sk {

class LegacyAnimation : public Component {};

} // namespace sk
