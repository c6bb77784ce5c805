#pragma once
// SDL keys, mouse buttons and controller buttons under the names the kit's keyboard
// backend binds ("W", "Space", "LeftShift", "Mouse0", "PadA"...). Keys the game has no use
// for come back empty.

#include <string>

#include <SDL2/SDL_keycode.h>

namespace sk::desktop {

std::string keyName(SDL_Keycode key);
std::string mouseButtonName(int sdlButton);  // SDL_BUTTON_LEFT -> "Mouse0"
std::string padButtonName(int sdlControllerButton);  // SDL_CONTROLLER_BUTTON_A -> "PadA"

}  // namespace sk::desktop
