#pragma once
// What the game remembers between runs: the persisted keys, the one way cash is added,
// and the seeding the menu runs each time it is created. Every value is a 32-bit integer.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sk {
class PrefsStore;
class World;
}

namespace game {

namespace keys {
inline constexpr std::string_view Cash = "Cash";
inline constexpr std::string_view Level_No = "Level_No";
inline constexpr std::string_view TotalWeaponsInInventry = "TotalWeaponsInInventry";
inline constexpr std::string_view Weapon_No = "Weapon_No";
inline constexpr std::string_view GunUnlocked = "GunUnlocked";
inline constexpr std::string_view UP = "UP";
inline constexpr std::string_view NUP = "NUP";
inline constexpr std::string_view CO = "CO";
inline constexpr std::string_view IsNext = "IsNext";
inline constexpr std::string_view RemoveAD = "RemoveAD";

// "LevelUnlocked7" for level 7: the number in decimal, no separator. 64 bits wide, so
// "the level after" a corrupt store's INT_MAX is a key, not an overflow.
std::string levelUnlocked(std::int64_t levelNumber);
std::string levelUnlocked(std::string_view buttonName);
// "<weapon display name>IsUnLock".
std::string weaponUnlock(std::string_view displayName);
}  // namespace keys

// Adds to "Cash" and returns the new balance. The store holds 32 bits; a sum past either
// end stops at that end, so a big reward never wraps a rich player into debt.
std::int32_t addCash(sk::PrefsStore& prefs, std::int64_t amount);
// The same, and one information line per credit so the books can be redone from the log:
// "Cash +550 (mission reward) = 1200", "Cash -500 (purchase) = 700". Every credit of the
// game goes through here, with a short reason.
std::int32_t addCash(sk::World& world, std::int64_t amount, std::string_view reason);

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
