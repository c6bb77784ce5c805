/*
 * Translates SDL codes into binding names through fixed switches that keep no state; a code
 * without a name gives an empty string, which callers must treat as no binding.
 */
#include "app/desktop/key_map.h"

#include <SDL2/SDL_gamecontroller.h>
#include <SDL2/SDL_mouse.h>

namespace sk::desktop {

std::string keyName(SDL_Keycode key) {
    // SDL's letter and digit codes are their ASCII characters and run without gaps, so the offset
    // from the first one is enough. SDLK_w is 22 past SDLK_a and becomes "W".
    if (key >= SDLK_a && key <= SDLK_z) return std::string(1, static_cast<char>('A' + (key - SDLK_a)));
    if (key >= SDLK_0 && key <= SDLK_9) return std::string(1, static_cast<char>('0' + (key - SDLK_0)));
    switch (key) {
        case SDLK_SPACE: return "Space";
        case SDLK_LSHIFT: return "LeftShift";
        case SDLK_RSHIFT: return "RightShift";
        case SDLK_LCTRL: return "LeftControl";
        case SDLK_RCTRL: return "RightControl";
        case SDLK_LALT: return "LeftAlt";
        case SDLK_TAB: return "Tab";
        case SDLK_RETURN: return "Return";
        case SDLK_ESCAPE: return "Escape";
        default: return {};
    }
}

std::string mouseButtonName(int sdlButton) {
    switch (sdlButton) {
        // SDL counts left, middle, right, while these names count left, right, middle, so
        // subtracting one from SDL's number would swap the last two.
        case SDL_BUTTON_LEFT: return "Mouse0";
        case SDL_BUTTON_RIGHT: return "Mouse1";
        case SDL_BUTTON_MIDDLE: return "Mouse2";
        default: return {};
    }
}

// The names follow SDL's button positions, which stay the same across controller makes whatever is
// printed on them.
std::string padButtonName(int b) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A: return "PadA";
        case SDL_CONTROLLER_BUTTON_B: return "PadB";
        case SDL_CONTROLLER_BUTTON_X: return "PadX";
        case SDL_CONTROLLER_BUTTON_Y: return "PadY";
        case SDL_CONTROLLER_BUTTON_BACK: return "PadBack";
        case SDL_CONTROLLER_BUTTON_START: return "PadStart";
        case SDL_CONTROLLER_BUTTON_LEFTSTICK: return "PadLeftStick";
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return "PadRightStick";
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return "PadLeftShoulder";
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return "PadRightShoulder";
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return "PadDpadUp";
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return "PadDpadDown";
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return "PadDpadLeft";
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return "PadDpadRight";
        default: return {};
    }
}

}  // namespace sk::desktop
