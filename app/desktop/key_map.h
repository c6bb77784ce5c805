#pragma once
// SDL keys and mouse buttons under the names the kit's keyboard backend binds ("W",
// "Space", "LeftShift", "Mouse0"...). Keys the game has no use for come back empty.

#include <string>

#include <SDL2/SDL_keycode.h>

namespace sk::desktop {

std::string keyName(SDL_Keycode key);
std::string mouseButtonName(int sdlButton);  // SDL_BUTTON_LEFT -> "Mouse0"

}  // namespace sk::desktop
