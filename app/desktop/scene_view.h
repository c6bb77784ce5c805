#pragma once
// What the window draws of the 3D scene, gathered from the world once per frame: the
// level's solids from their colliders (kept between frames and rebuilt only when a
// collider moves, changes or comes and goes) with the material their names tell; the
// soldiers and the player's body as the soldier model, animated from what each is doing
// and tinted by faction (the dead fall and stay down); the weapon in hand; pickups,
// doors, the cutscene's aircraft; laser dots; and the shots' effects.

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "app/desktop/animation.h"
#include "app/desktop/effects.h"
#include "app/desktop/materials.h"
#include "app/desktop/model.h"
#include "app/desktop/view_math.h"
#include "app/desktop/weapon_view.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/physics/bounds.h"
#include "platform/physics/collider.h"

namespace sk {
class Entity;
class World;
}  // namespace sk

namespace sk::desktop {

// A scene entity the game shows as a model of its own (the cutscene's aircraft).
struct SceneProp {
    Entity* entity = nullptr;
    std::string model;  // "helicopter", "drone"
};

// What the game tells the window beyond what the engine layer shows.
struct SceneLook {
    int mode = -1;                 // the mission's mode (0..3) for its look; -1 none
    std::vector<vec3> markers;     // laser dots
    std::vector<SceneProp> props;  // drawn as their models instead of their colliders
};

// Uniform colours by faction (sRGB): 1 the player's side, 2 and 3 the hostile sides.
vec3 factionColor(int factionNum);

// Colliders that are level geometry: solid, and not part of a soldier or the player.
bool isEnvironment(const Collider& c);

class EnvironmentMesh {
public:
    // Rebuilds what changed; version() moves on when the vertices changed. Colliders of
    // entities in `skip` (drawn as models) are left out.
    void update(const World& world, int mode, const std::vector<const Entity*>& skip = {});
    const std::vector<Vertex>& vertices() const { return vertices_; }
    // The first this many vertices cast shadows; after them comes the ground, which
    // only takes them (the shadow pass skips its whole-map triangles).
    std::size_t casters() const { return casters_; }
    std::uint64_t version() const { return version_; }

private:
    struct Entry {
        ShapeKey key;
        glm::mat4 matrix{1};
        std::uint32_t meshVersion = 0;
        bool ground = false;
        std::vector<Vertex> vertices;
    };
    std::unordered_map<std::uint64_t, Entry> entries_;
    std::vector<std::uint64_t> order_;
    std::vector<Vertex> vertices_;
    std::size_t casters_ = 0;
    std::uint64_t version_ = 0;
    int mode_ = -2;
};

enum class InstanceKind : std::uint8_t { Soldier, Weapon, Pickup, Door, Prop, Level };

struct ModelInstance {
    const Model* model = nullptr;
    glm::mat4 world{1};            // model to world
    std::vector<glm::mat4> parts;  // model-space node matrices; empty: the rest pose
    vec3 tint{1};                  // linear; colours the model's tinted surfaces
    InstanceKind kind = InstanceKind::Level;
    bool inView = false;           // the first-person weapon: its matrix is camera space
    bool castsShadow = true;
    std::uint64_t owner = 0;       // the entity it shows
};

struct SceneFrame {
    std::vector<ModelInstance> models;
    EffectList effects;
    std::vector<vec3> markers;
    int mode = -1;
    Atmosphere atmosphere = atmosphereFor(-1);
    float scope = 0;               // 0..1: the view through a scoped weapon
};

class SceneView {
public:
    explicit SceneView(const ModelLibrary& models) : models_(models), weapon_(models) {}

    // Once per frame after the world's step.
    void update(World& world, const SceneLook& look);
    const SceneFrame& frame() const { return frame_; }
    const EnvironmentMesh& environment() const { return environment_; }
    const ShotEffects& effects() const { return effects_; }
    const WeaponView& weapon() const { return weapon_; }

    // Living soldiers whose chest the camera sees (in the view and not behind a wall).
    int soldiersInView(World& world, const ViewSpec& view, float aspect) const;
    // The animator of the soldier on an entity, if it is drawn.
    const SoldierAnimator* animatorOf(const Entity& soldier) const;

private:
    struct Body {
        Ref<Entity> entity;
        std::unique_ptr<SoldierAnimator> animator;
        vec3 lastPosition{0};
        bool placed = false;
        float speed = 0;
        float lastHitPoints = -1;
        int lastShots = -1;
        float lastShotTime = -16;
        bool dead = false;
        bool seen = false;
        glm::mat4 world{1};
        vec3 tint{1};
        std::string weaponModel;
        std::uint64_t shooter = 0;  // the weapon or attack unit whose shots leave its muzzle
    };
    struct Door {
        float open = 0;
    };

    void clear();
    void soldiers(World& world, float dt);
    void playerBody(World& world, float dt);
    void heldWeapon(World& world, float dt);
    void pickups(World& world);
    void doors(World& world, float dt);
    void props(World& world, const SceneLook& look);
    void drawBody(Body& b, const SoldierFacts& facts, float dt);

    const ModelLibrary& models_;
    WeaponView weapon_;
    EnvironmentMesh environment_;
    ShotEffects effects_;
    SceneFrame frame_;
    std::map<std::uint64_t, Body> bodies_;
    std::map<std::uint64_t, Door> doors_;
    std::unordered_map<std::uint64_t, vec3> muzzles_;  // this frame's, by shooter
    int loadCount_ = -1;
    float lastTime_ = 0;
};

}  // namespace sk::desktop
