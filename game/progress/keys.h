#pragma once
// What the game remembers between runs: every key it keeps in the progress store, with
// its type and what an absent key reads as. Every value of the game is a 32-bit integer.
// The daily-reward calendar keeps two keys of its own in the same store ("LastReward",
// "LastRewardTime"); no game key may take their names.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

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
// The fixed parts of the two composed keys.
inline constexpr std::string_view LevelUnlockedPrefix = "LevelUnlocked";
inline constexpr std::string_view WeaponUnlockSuffix = "IsUnLock";

// "LevelUnlocked7" for level 7: the number in decimal, no separator. 64 bits wide, so
// "the level after" a corrupt store's INT_MAX is a key, not an overflow.
std::string levelUnlocked(std::int64_t levelNumber);
std::string levelUnlocked(std::string_view buttonName);
// "<weapon display name>IsUnLock".
std::string weaponUnlock(std::string_view displayName);
}  // namespace keys

// How a key is spelt.
enum class KeyForm : std::uint8_t {
    Single,        // the name itself
    LevelNumber,   // the name, then a level number in decimal: "LevelUnlocked7"
    WeaponName,    // a shop weapon's display name, then the name: "HornetIsUnLock"
};

struct ProgressKey {
    std::string_view name;  // the key, or the fixed part of a composed one
    KeyForm form;
    std::int32_t absent;    // what the game reads while the key is not stored
    std::string_view meaning;
};

// Every key of the game, in the order of its progress table.
std::span<const ProgressKey> progressKeys();
// The entry a stored key belongs to ("LevelUnlocked12" belongs to the level keys), or null
// when the game keeps no such key.
const ProgressKey* progressKey(std::string_view key);

}  // namespace game
