#pragma once
// Models read from binary glTF files (content/models/, written by
// scripts/content/gen_models.py): a tree of rigid parts, each with its triangles, and the
// part animations of the file. glTF is right-handed; the loader mirrors x so models come
// out in the engine's left-handed frame. A missing or broken file is an error that names
// the file and what is wrong with it.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/math.h"
#include "platform/core/status.h"
#include "platform/physics/bounds.h"

namespace sk::desktop {

// One vertex as the GPU takes it. `surface` is (texture layer, gloss, metalness, tinted:
// 1 where the instance's tint colours the surface); `node` the part it moves with.
struct Vertex {
    vec3 position{0};
    vec3 normal{0, 1, 0};
    vec3 color{1};
    vec2 uv{0};
    vec4 surface{0};
    float node = 0;
};

struct ModelNode {
    std::string name;
    int parent = -1;  // parents come before their children
    vec3 translation{0};
    quat rotation = kIdentity;
    vec3 scale{1};
    int first = 0, count = 0;  // the part's own triangles' indices in Model::indices
};

// One animated property of a part, keyed linearly.
struct ModelChannel {
    int node = -1;
    bool rotation = true;  // else translation
    std::vector<float> times;
    std::vector<vec4> values;  // quaternion (x, y, z, w) or translation in xyz
};

struct ModelClip {
    std::string name;
    float length = 0;
    bool loop = false;
    bool upper = false;  // moves the upper body only (aim, shoot, reload)
    float speed = 0;     // ground speed (m/s) the cycle was made for; 0 when it does not walk
    std::vector<ModelChannel> channels;
};

struct Model {
    std::string name;  // the file's path under the models folder, without ".glb"
    std::vector<ModelNode> nodes;
    std::vector<Vertex> vertices;        // every part's, `node` set to the part's index
    std::vector<std::uint32_t> indices;  // triangles, clockwise seen from the front
    std::vector<ModelClip> clips;
    Bounds bounds = Bounds::empty();  // of the rest pose

    int node(std::string_view name) const;          // -1 when absent
    const ModelClip* clip(std::string_view name) const;
    // Rest-pose model-space matrices of every node.
    std::vector<glm::mat4> restPose() const;
};

// Texture layers of the procedural materials, by a material's name (see materials.h).
using MaterialLookup = int (*)(std::string_view materialName);

Result<Model> loadModel(const std::filesystem::path& file, std::string name, MaterialLookup material);

// Every model of a folder, by name ("soldier", "weapons/jackal").
class ModelLibrary {
public:
    // Loads the models the game draws; the first one missing or broken fails the load.
    Status load(const std::filesystem::path& folder);
    const Model* find(std::string_view name) const;
    const std::map<std::string, std::unique_ptr<Model>, std::less<>>& all() const { return models_; }

    // The models the game cannot do without, by name.
    static const std::vector<std::string>& required();

private:
    std::map<std::string, std::unique_ptr<Model>, std::less<>> models_;
};

}  // namespace sk::desktop
