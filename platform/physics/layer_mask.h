#pragma once
// Layer masks: 32 bits, layer n is bit n. Queries take a mask and see only colliders whose
// entity sits on a layer in it.

#include <cstdint>

namespace sk {

inline constexpr int kLayerCount = 32;
inline constexpr int kIgnoreRaycastLayer = 2;

struct LayerMask {
    std::uint32_t value = 0;

    constexpr LayerMask() = default;
    // Implicit on purpose: scene data and call sites write masks as plain bit sets.
    constexpr LayerMask(std::uint32_t bits) : value(bits) {}

    static constexpr LayerMask layer(int n) { return LayerMask(n >= 0 && n < kLayerCount ? 1u << n : 0u); }
    static constexpr LayerMask everything() { return LayerMask(~0u); }
    static constexpr LayerMask nothing() { return LayerMask(0u); }

    // A layer outside 0..31 is in no mask.
    constexpr bool contains(int n) const { return n >= 0 && n < kLayerCount && (value >> n) & 1u; }
    constexpr LayerMask with(int n) const { return LayerMask(value | layer(n).value); }
    constexpr LayerMask without(int n) const { return LayerMask(value & ~layer(n).value); }
    constexpr bool operator==(const LayerMask&) const = default;
};

// What a query sees when the caller names no mask: every layer but "Ignore Raycast".
inline constexpr LayerMask kDefaultRaycastLayers{~(1u << kIgnoreRaycastLayer)};

} // namespace sk
