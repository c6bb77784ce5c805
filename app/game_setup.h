#pragma once
// Wires the game: every component type and button method, the build list from content,
// the prefs store, the simulated services, and the way a run starts.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "game/progress/statics.h"
#include "platform/core/status.h"
#include "platform/core/world.h"

namespace sk::app {

struct GameOptions {
    std::optional<std::filesystem::path> prefsPath;  // none: a fresh in-memory store
    std::uint64_t seed = 1;
    std::filesystem::path contentRoot;               // empty: found beside the program
    bool consoleLog = false;
    // Where the store's problems (a file moved aside, a value it cannot use, progress not
    // being saved) are printed the moment they happen, for a run without the console log.
    std::FILE* storeProblems = nullptr;
    // The SQLite file layer the store is reached through (empty: the default), so a test
    // can make the disk fail under the game.
    std::string prefsFileLayer;
};

// The run is over: commits what is pending and waits for the disk. An error naming the
// store and the reason when writes remain that the disk would not take: the program then
// ends with exit code 3.
Status saveProgress(World& world);
inline constexpr int kExitProgressLost = 3;

// The content folder: $SKIRMISH_CONTENT, else `content` beside or above the program
// (build tree), else the installed share/skirmish/content.
std::filesystem::path findContentRoot();

void registerGameTypes(TypeRegistry& types);
void registerGameMethods(World& world);
// The game's shared statics by name (game/progress/statics.h), for scenario checks and the
// run report.
inline const game::Statics& gameStatics() { return game::statics(); }
// Puts every shared static of the game back to its value at process start.
inline void resetGameStatics() { game::resetStatics(); }

// A world ready to boot: types, methods, content root and build list, prefs.
Result<std::unique_ptr<World>> makeGameWorld(const GameOptions& options);

// Starts at build index 0, or at a named scene as the running game would enter it: build
// index 0 comes first, for the few frames its kept objects (the ad manager with the
// consent flow) need to come up, and the named scene replaces it.
Status bootGame(World& world, std::string_view scene = {});

} // namespace sk::app
