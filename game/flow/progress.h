#pragma once
// The menu's side of the progress store: the seeding of absent keys it runs each time it
// is created, the unlocks it forces, and the level numbers of the four modes. The keys
// themselves and addCash are game/progress's.

#include <cstdint>
#include <string>
#include <vector>

#include "game/progress/cash.h"
#include "game/progress/keys.h"

namespace sk {
class PrefsStore;
}

namespace game {

// The menu's seeding of absent keys, in its order: weapon keys, level keys, then the
// single keys. An empty name (a list entry with no entity) is passed over.
void seedProgress(sk::PrefsStore& prefs, const std::vector<std::string>& weaponNames,
                  const std::vector<std::string>& levelNames);
// The unlocks the menu forces at every creation, so these can never be locked: the first
// two shop weapons, and the first level of each mode (by list position).
void openFirstWeapons(sk::PrefsStore& prefs, const std::vector<std::string>& weaponNames);
void openFirstLevels(sk::PrefsStore& prefs, const std::vector<std::string>& levelNames);

// The first levels of the four modes, by position in the level button list.
inline constexpr int kModeFirstLevelPositions[] = {0, 10, 20, 30};
inline constexpr int kLevelsPerMode = 10;
inline constexpr int kLevelCount = 40;

// Mode of a level index (0-based), or -1 outside 0..39.
int modeOfLevelIndex(int levelIndex);
// "Level_No" - 1. The store is outside data: INT_MIN stays INT_MIN (no level either way)
// instead of overflowing.
int levelIndexOf(std::int32_t levelNo);

}  // namespace game
