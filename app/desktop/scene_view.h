#pragma once
// What the window draws of the 3D scene, gathered from the world once per frame:
// the environment's geometry from its colliders (kept between frames and rebuilt only
// when a collider moves, changes or comes and goes), soldiers and the player's body as
// capsules with a head, the weapon in view, pickups, laser dots, and muzzle flashes and
// tracers for the shots fired since the last frame.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/math.h"
#include "platform/physics/collider.h"

namespace sk {
class World;
}

namespace sk::desktop {

// What the game tells the window beyond what the engine layer shows.
struct SceneLook {
    int mode = -1;                // the mission's mode (0..3) for its colours; -1 none
    std::vector<vec3> markers;    // laser dots
};

struct Palette {
    vec3 ground;
    vec3 wall;
    vec3 sky;
};
const Palette& paletteFor(int mode);

struct Vertex {
    vec3 position;
    vec3 normal;
    vec3 color;
};

enum class Shape : std::uint8_t { Box, Sphere, Cylinder };  // unit: -0.5..0.5 on each axis

struct Solid {
    Shape shape = Shape::Box;
    glm::mat4 model{1};
    vec3 color{1};
    bool glow = false;  // drawn without shading (flashes, laser dots)
    bool inView = false;  // drawn over the scene (the weapon in hand)
};

struct Line {
    vec3 from{0};
    vec3 to{0};
    vec4 color{1};
};

struct SceneFrame {
    std::vector<Solid> solids;
    std::vector<Line> lines;
    vec3 sky{0.5f, 0.7f, 0.9f};
};

// Colours for soldiers by faction: 1 the player's side, 2 and 3 the hostile sides.
vec3 factionColor(int factionNum);

// Colliders that are level geometry: solid, and not part of a soldier or the player.
bool isEnvironment(const Collider& c);

class EnvironmentMesh {
public:
    // Rebuilds what changed; version() moves on when the vertices changed.
    void update(const World& world, int mode);
    const std::vector<Vertex>& vertices() const { return vertices_; }
    std::uint64_t version() const { return version_; }

private:
    struct Entry {
        ShapeKey key;
        glm::mat4 matrix{1};
        std::uint32_t meshVersion = 0;
        std::vector<Vertex> vertices;
    };
    std::unordered_map<std::uint64_t, Entry> entries_;
    std::vector<std::uint64_t> order_;
    std::vector<Vertex> vertices_;
    std::uint64_t version_ = 0;
    int mode_ = -2;
};

// Muzzle flashes and tracers: a shot shows for a short real-time moment after a weapon's
// shot count goes up.
class ShotEffects {
public:
    void update(World& world);
    void appendTo(SceneFrame& frame, float realTime) const;
    std::size_t live() const { return effects_.size(); }

    float showSeconds = 0.06f;

private:
    struct Effect {
        vec3 muzzle;
        vec3 end;
        float born;
        bool player;
    };
    std::unordered_map<std::uint64_t, int> counts_;
    std::vector<Effect> effects_;
};

// The camera-relative pose of the weapon in hand (first person only).
glm::mat4 weaponInView(const glm::mat4& cameraToWorld, bool zoomed);

SceneFrame collectScene(World& world, const SceneLook& look);

}  // namespace sk::desktop
