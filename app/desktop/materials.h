#pragma once
// The procedural materials: tileable textures made when the renderer starts (noise, grass,
// sand, bricks, planks, metal, corrugated sheet, camouflage cloth...), one layer each of a
// texture array. A texel's colour multiplies the surface colour (0.8 is "as painted");
// its alpha is a height the shader bumps the surface normal with.
//
// Also: what the level's solids are made of, told from their names, in each mode's look.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace sk::desktop {

enum class Pattern : std::uint8_t {
    Plain, Grass, Sand, Concrete, Asphalt, Bricks, Plaster, Planks, Metal, Corrugated, Fabric, Rock, Leaves,
    Camo, Skin, Rubber, Paper, Clouds, Gunmetal, BrickFacade, PlasterFacade, Count
};
inline constexpr int kPatternCount = static_cast<int>(Pattern::Count);
inline constexpr int kPatternSize = 256;  // texels on a side; the textures tile

// World metres one tile of each pattern spans, and how strongly its height bumps.
struct PatternLook {
    float metresPerTile = 2;
    float bump = 1;
};
const PatternLook& patternLook(Pattern p);

// The RGBA8 texels of one pattern (kPatternSize squared), the same on every run.
std::vector<std::uint8_t> makePattern(Pattern p);

// The texture layer for a model material's name ("uniform", "metal", "wood"...).
int materialLayer(std::string_view materialName);

// A mode's light and air: sky, sun, ambient, fog. Colours linear.
struct Atmosphere {
    vec3 zenith;
    vec3 horizon;
    vec3 sunColor;
    vec3 sunDirection;  // toward the sun, unit
    vec3 ambientSky;
    vec3 ambientGround;
    float fogDensity;   // per metre
    float haze;         // how much the sky's horizon colour tints far things (0..1)
};
const Atmosphere& atmosphereFor(int mode);  // -1 (menu, splash) a neutral one

// What a level solid is made of: its pattern and painted colour (linear), for each face
// direction: `top` faces up, `side` the rest.
struct SurfaceLook {
    Pattern side = Pattern::Concrete;
    vec3 sideColor{0.5f};
    Pattern top = Pattern::Concrete;
    vec3 topColor{0.5f};
    float gloss = 0.1f;
    float metal = 0;
};
SurfaceLook surfaceFor(std::string_view entityName, int mode);
// A building's wall of this pattern, as tall as that: bricks and plaster at least a floor
// high take windows, one to a 3 m bay on every floor.
Pattern withWindows(Pattern wall, float height);

vec3 srgbToLinear(vec3 c);

}  // namespace sk::desktop
