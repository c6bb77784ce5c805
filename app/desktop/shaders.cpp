/*
 * Holds the GLSL bodies of the renderer's five programs and joins them into whole sources for one
 * dialect. A source is the prelude, then any shared block, then the program's own body, so a body
 * can use names declared only in the block ahead of it: uSunDir in the lit fragment comes from
 * kAtmosphere, uNodes in the lit vertex from kVertexCommon. Lit and shadow place vertices by the
 * same matrices, sky and scope share one screen-covering triangle, and the lit, sky and effects
 * fragments share the fog and display curve, so a change to a shared block reaches several
 * programs at once.
 */
#include "app/desktop/shaders.h"

namespace sk::desktop {

namespace {

// Shared by the lit and depth passes: a vertex moves with its part's matrix.
const char* kVertexCommon = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec3 aColor;
layout(location = 3) in vec2 aUv;
layout(location = 4) in vec4 aSurface;
layout(location = 5) in float aNode;
uniform mat4 uViewProj;
uniform mat4 uNodes[24];
invariant gl_Position;  // the depth pass and the lit pass land on the very same depths
)";

// aNode carries a whole number as a float, and adding 0.5 before the cut rounds it to the nearest:
// 2.9999 picks part 3, not 2. It must stay within 0 to 23, the size of uNodes. mat3(m) turns
// normals correctly for rotation and uniform scale, and the fragment restores their length.
// aSurface.w is the share of uTint a vertex takes: 0 keeps its own colour, 1 multiplies it fully.
// Both shadow positions go out undivided, as tap() divides by w.
const char* kLitVertex = R"(
uniform mat4 uLightViewProj;
uniform mat4 uLevelViewProj;
uniform vec3 uTint;
out vec3 vWorld;
out vec3 vNormal;
out vec3 vColor;
out vec2 vUv;
flat out vec4 vSurface;
out vec4 vShadow;
out vec4 vLevelShadow;
void main() {
    mat4 m = uNodes[int(aNode + 0.5)];
    vec4 world = m * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = mat3(m) * aNormal;
    vColor = mix(aColor, aColor * uTint, aSurface.w);
    vUv = aUv;
    vSurface = aSurface;
    vShadow = uLightViewProj * world;
    vLevelShadow = uLevelViewProj * world;
    gl_Position = uViewProj * world;
}
)";

// Light and air, shared by everything lit and by the sky, so the fog meets the horizon.
const char* kAtmosphere = R"(
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform float uFogDensity;
uniform float uHaze;
vec3 fogColor(vec3 dir) {
    float sun = max(dot(dir, uSunDir), 0.0);
    sun *= sun;
    return uHorizon + uSunColor * 0.08 * sun * sun * sun;
}
vec3 applyFog(vec3 color, vec3 dir, float dist) {
    float f = 1.0 - exp(-dist * uFogDensity);
    return mix(color, fogColor(dir), f * f * uHaze);
}
// Linear light to the screen: a filmic curve with the display's gamma folded in, so no
// power is taken per pixel (the software driver pays dearly for those).
vec3 toDisplay(vec3 c) {
    vec3 x = max(vec3(0.0), c - 0.004);
    return (x * (6.2 * x + 0.5)) / (x * (6.2 * x + 1.7) + 0.06);
}
)";

// vSurface holds the pattern layer, gloss and metal in x, y and z. A point outside a shadow map
// counts as lit, and the smaller of the two taps wins, so either map alone can shade. The bias
// grows as the surface turns from the sun, in the level map from 0.0008 face-on to 0.0033 edge-on,
// to keep surfaces from shadowing themselves. Shade never falls below uShadeFloor, except on
// surfaces turned away from the sun, which get 0. The highlight's lobe is 1 at c = 1 whatever the
// power; at power 8 and c = 0.5 it is 0.5 / 4.5, about 0.11.
const char* kLitFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec3 vColor;
in vec2 vUv;
flat in vec4 vSurface;
in vec4 vShadow;
in vec4 vLevelShadow;
uniform sampler2DArray uPatterns;
uniform sampler2DShadow uShadow;
uniform sampler2DShadow uLevelShadow;
uniform int uShadows;
uniform float uShadeFloor;
uniform vec3 uEye;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform float uBump[24];
out vec4 outColor;

// One filtered tap in each map: the level's (still, cast by the solids, made once) and the
// one near the camera (cast by what moves, made each frame).
float tap(sampler2DShadow map, vec4 at, float bias) {
    vec3 s = at.xyz / at.w * 0.5 + 0.5;
    if (s.x <= 0.0 || s.y <= 0.0 || s.x >= 1.0 || s.y >= 1.0 || s.z >= 1.0) return 1.0;
    return texture(map, vec3(s.xy, s.z - bias));
}
float sunLight(vec3 n) {
    if (uShadows == 0) return 1.0;
    float slope = 1.0 - max(dot(n, uSunDir), 0.0);
    return min(tap(uLevelShadow, vLevelShadow, 0.0008 + 0.0025 * slope), tap(uShadow, vShadow, 0.0015 + 0.004 * slope));
}

void main() {
    int layer = int(vSurface.x + 0.5);
    vec4 tex = texture(uPatterns, vec3(vUv, vSurface.x));
    vec3 albedo = vColor * tex.rgb * 1.25;
    vec3 toEye = uEye - vWorld;
    float dist = length(toEye);
    vec3 v = toEye / max(dist, 1e-4);
    vec3 n = normalize(vNormal);
    if (dot(n, v) < 0.0) n = -n;  // thin parts are lit from whichever side is seen

    // the pattern's height bumps the normal (surface gradient from screen derivatives)
    float amount = uBump[layer] * 0.012;
    vec3 dpdx = dFdx(vWorld);
    vec3 dpdy = dFdy(vWorld);
    vec3 r1 = cross(dpdy, n);
    vec3 r2 = cross(n, dpdx);
    float det = dot(dpdx, r1);
    vec3 grad = amount * sign(det) * (dFdx(tex.a) * r1 + dFdy(tex.a) * r2);
    float steep = length(grad);
    if (steep > abs(det)) grad *= abs(det) / steep;  // at most 45 degrees, however near the surface
    n = normalize(abs(det) * n - grad);

    float gloss = vSurface.y;
    float metal = vSurface.z;
    float ndl = max(dot(n, uSunDir), 0.0);
    float lit = ndl > 0.0 ? max(sunLight(n), uShadeFloor) : 0.0;
    vec3 h = normalize(uSunDir + v);
    float power = mix(8.0, 160.0, gloss);
    // Schlick's rational stand-in for pow(cos, power): the same lobe without a power
    float c = max(dot(n, h), 0.0);
    float lobe = c / (power - power * c + c);
    float specular = lobe * (power + 8.0) / 60.0 * mix(0.04, 0.3, metal) * (0.3 + gloss);
    vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
    // metal mirrors the sky above it and the ground below
    float up = reflect(-v, n).y;
    vec3 mirrored = mix(uAmbientGround, mix(uHorizon, uZenith, max(up, 0.0)), smoothstep(-0.2, 0.2, up));
    vec3 color = albedo * (ambient * (1.0 - 0.5 * metal) + uSunColor * ndl * lit) + uSunColor * specular * lit +
                 mirrored * albedo * metal * (0.35 + 0.5 * gloss);
    color = applyFog(color, -v, dist);
    outColor = vec4(toDisplay(color), 1.0);
}
)";

// Multiplies in the same order as the lit vertex shader, the part's matrix first and uViewProj
// second. The invariant qualifier promises equal depths only when both programs reach gl_Position
// by the same expressions, so a regrouping here has to be made there too.
const char* kDepthVertex = R"(
void main() {
    gl_Position = uViewProj * (uNodes[int(aNode + 0.5)] * vec4(aPosition, 1.0));
}
)";

// The colour is a constant; what differs from pixel to pixel in this pass is the depth.
const char* kDepthFragment = R"(
out vec4 outColor;
void main() { outColor = vec4(1.0); }
)";

// A triangle that covers the screen; the fragment finds its view direction.
const char* kScreenVertex = R"(
layout(location = 0) in vec3 aPosition;
out vec2 vNdc;
void main() {
    vNdc = aPosition.xy;
    gl_Position = vec4(aPosition.xy, 1.0, 1.0);
}
)";

// The view direction runs from the eye to the pixel's point on the far plane, found by undoing the
// projection and dividing by w. Below the horizon the colour darkens to 0.8 of itself, reached at
// dir.y = -0.25. The 0.15 added under the cloud coordinates keeps them finite near the horizon,
// where the division would otherwise stretch the pattern without limit, and the fade hides what
// stretching is left. The two powers of s draw the sun: 900 a small disc, 24 the wide glow round
// it.
const char* kSkyFragment = R"(
in vec2 vNdc;
uniform mat4 uInverseViewProj;
uniform vec3 uEye;
uniform sampler2DArray uPatterns;
uniform float uCloudLayer;
out vec4 outColor;
void main() {
    vec4 far = uInverseViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - uEye);
    float up = max(dir.y, 0.0);
    vec3 sky = mix(uHorizon, uZenith, pow(up, 0.55));
    if (dir.y < 0.0) sky = mix(uHorizon, uHorizon * 0.8, min(-dir.y * 4.0, 1.0));
    // clouds on a dome: thick overhead, thinning into the haze
    if (dir.y > 0.01) {
        vec2 at = dir.xz / (dir.y + 0.15) * 0.18;
        float c = texture(uPatterns, vec3(at, uCloudLayer)).r;
        float fade = smoothstep(0.02, 0.3, dir.y);
        vec3 cloud = mix(uHorizon * 1.05, vec3(1.0) * (0.55 + 0.35 * uSunColor / max(max(uSunColor.r, uSunColor.g), 1.0)), 0.6);
        sky = mix(sky, cloud, c * fade * 0.75);
    }
    float s = max(dot(dir, uSunDir), 0.0);
    sky += uSunColor * (pow(s, 900.0) * 4.0 + pow(s, 24.0) * 0.12);
    outColor = vec4(toDisplay(sky), 1.0);
}
)";

// Flashes, tracers, puffs, decals and laser dots: camera-facing quads (decals lie on
// their wall) shaped in the fragment by their kind. Premultiplied: a glow adds light
// (alpha 0), smoke and scorch cover what is behind.
const char* kEffectsVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec3 aColor;
layout(location = 3) in vec2 aUv;
layout(location = 4) in vec4 aSurface;
uniform mat4 uViewProj;
uniform vec3 uEye;
out vec3 vColor;
out vec2 vUv;
out vec2 vLook;
out float vDist;
void main() {
    vColor = aColor;
    vUv = aUv;
    vLook = aSurface.xy;  // alpha, kind
    vDist = length(aPosition - uEye);
    gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

// p runs from -1 to 1 across the quad, so r is 1 at the middle of each side. Kinds 0, 1 and 2 are
// flash, tracer and dust; any other number draws a scorch mark. The flash's six rays come from
// |cos 3a| raised to the eighth power by squaring, which narrows them: 10 degrees off a ray about
// 0.32 is left. Dust asks for fog looking straight down, so with the sun above the horizon it
// takes the plain horizon colour without the sun's glow. Its noise is shifted by alpha, so the
// ragged edge changes as the puff fades.
const char* kEffectsFragment = R"(
in vec3 vColor;
in vec2 vUv;
in vec2 vLook;
in float vDist;
uniform sampler2DArray uPatterns;
uniform float uCloudLayer;
out vec4 outColor;
void main() {
    float alpha = vLook.x;
    int kind = int(vLook.y + 0.5);
    vec2 p = vUv * 2.0 - 1.0;
    float r = length(p);
    float fog = exp(-vDist * uFogDensity * 0.8);
    if (kind == 0) {  // muzzle flash: a hot core and six ragged rays
        float a = atan(p.y, p.x);
        float c = abs(cos(a * 3.0));
        c *= c;
        c *= c;
        float rays = c * c * (1.0 - r) * (0.7 + 0.3 * sin(a * 7.0 + 1.3));
        float core = smoothstep(0.55, 0.0, r);
        float glow = clamp(core + rays * 0.9, 0.0, 1.0) * alpha;
        outColor = vec4(toDisplay(vColor * glow * 2.2), 0.0);
    } else if (kind == 1) {  // tracer: bright along its middle
        float across = exp(-p.y * p.y * 6.0) * smoothstep(1.0, 0.6, abs(p.x));
        outColor = vec4(toDisplay(vColor * across * alpha * 2.0) * fog, 0.0);
    } else if (kind == 2) {  // dust: a soft lump with a ragged edge
        float n = texture(uPatterns, vec3(vUv * 0.5 + vec2(alpha * 0.2), uCloudLayer)).a;
        float a = smoothstep(1.0, 0.2, r + (n - 0.5) * 0.5) * alpha;
        vec3 c = applyFog(vColor, vec3(0.0, -1.0, 0.0), vDist);
        outColor = vec4(toDisplay(c) * a, a);
    } else {  // scorch mark on a wall
        float n = texture(uPatterns, vec3(vUv * 0.7, uCloudLayer)).a;
        float a = smoothstep(1.0, 0.35, r + (n - 0.5) * 0.6) * alpha;
        float hole = smoothstep(0.25, 0.1, r);
        vec3 c = mix(vec3(0.05, 0.045, 0.04), vec3(0.0), hole);
        outColor = vec4(c * a, a * 0.85);
    }
}
)";

// Lengths are in halves of the screen's height, and uAspect widens x so that the lens stays round:
// on a 16:9 screen its edge at 0.84 lies at x = 0.47 of the half width. The output is black, so
// only its alpha matters, and plain and premultiplied blending give the same picture. uAmount 0
// leaves the view untouched.
const char* kScopeFragment = R"(
in vec2 vNdc;
uniform float uAmount;
uniform float uAspect;
out vec4 outColor;
void main() {
    vec2 p = vec2(vNdc.x * uAspect, vNdc.y);
    float r = length(p);
    float lens = smoothstep(0.86, 0.84, r);
    float line = (abs(p.x) < 0.0035 || abs(p.y) < 0.0035) && r < 0.84 ? 1.0 : 0.0;
    float gap = abs(p.x) < 0.05 && abs(p.y) < 0.05 ? 0.0 : 1.0;  // open centre
    float dark = 1.0 - lens + lens * line * gap + lens * smoothstep(0.55, 0.84, r) * 0.45;
    outColor = vec4(0.0, 0.0, 0.0, clamp(dark, 0.0, 1.0) * uAmount);
}
)";

}  // namespace

// The entries keep the order of ShaderProgram, so a new program goes into the same place in both.
std::vector<ShaderSource> shaderSources(ShaderDialect dialect) {
    // The prelude must come first in each source, since GLSL allows nothing but blanks and
    // comments before the version line. Each raw string opens with a line break, so joined pieces
    // can't run together on one line.
    const std::string p = glslPrelude(dialect), common = kVertexCommon, air = kAtmosphere;
    // Effects leaves kVertexCommon out: its vertices are already in world space and belong to no
    // part.
    return {
        {"lit", p + common + kLitVertex, p + air + kLitFragment},
        {"shadow", p + common + kDepthVertex, p + kDepthFragment},
        {"sky", p + kScreenVertex, p + air + kSkyFragment},
        {"effects", p + kEffectsVertex, p + air + kEffectsFragment},
        {"scope", p + kScreenVertex, p + kScopeFragment},
    };
}

}  // namespace sk::desktop
