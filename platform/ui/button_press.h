#pragma once
// Finding buttons by what they do, for the scenario runner and the autopilot:
// "press Menu_Function Play" clicks the active button bound to Menu_Function with "Play";
// for a button that passes an entity, the argument is that entity's name.

#include <string_view>
#include <vector>

#include "platform/core/world.h"
#include "platform/ui/button.h"

namespace sk {

// Buttons on active entities, enabled, with a binding to `method` passing `arg` (empty:
// no argument), in creation order.
std::vector<Button*> findButtons(World& world, std::string_view method, std::string_view arg = {});

enum class PressResult { Clicked, NotInteractable, NotFound };
const char* pressResultName(PressResult r);

// Clicks the first interactable match.
PressResult pressButton(World& world, std::string_view method, std::string_view arg = {});

// The phone's back key: clicks the topmost shown button marked `backKey`, topmost as the
// UI draws (roots in order, a parent under its children, later siblings over earlier
// ones). NotFound when no such button is shown.
PressResult pressBackKey(World& world);

} // namespace sk
