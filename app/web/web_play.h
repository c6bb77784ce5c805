#pragma once
// `skirmish play` in a browser page: the game in the page's canvas over WebGL2, with the
// keyboard, the mouse (pointer lock in a mission), touch controls, full screen and the
// page's visibility, from emscripten's html5 API. The browser's animation frames drive it,
// so this returns at once and keeps the host for the life of the page.

#include <memory>

#include "app/desktop/play.h"

namespace sk::web {

// The prefs store's folder on the browser's IndexedDB file system, loaded before the game
// starts and written back after every commit and whenever the page is hidden.
inline constexpr const char* kStoreFolder = "/store";

// 0 once the page runs the game; 1 with the reason on the console when it cannot (no WebGL2).
int play(const desktop::PlayOptions& options, std::unique_ptr<desktop::GameHost> host);

}  // namespace sk::web
