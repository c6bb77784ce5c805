/*
 * Turns binary glTF files into Model objects ready for drawing and keeps the game's required set
 * by name. loadModel parses a file with tinygltf and hands it to a Reader, which walks the scene's
 * node tree depth first and appends parts, vertices and indices to one Model. Animations come
 * after that walk, because their channels find their parts through the map it fills. Accessor data
 * is read as floats, and positions, normals, translations and rotations are all mirrored so that
 * they stay in one frame. Failures travel up as a Status, and loadModel adds the file's path.
 */
#include "app/desktop/model.h"

#include "app/desktop/materials.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <cstring>

#include <glm/gtc/matrix_transform.hpp>

namespace sk::desktop {

namespace {

// Reads an accessor's elements as floats (normalised integers are scaled to 0..1), with
// every offset checked against its buffer: a broken file gives an error, never a crash.
Result<std::vector<float>> readFloats(const tinygltf::Model& m, int index, int components, const std::string& what) {
    if (index < 0 || index >= static_cast<int>(m.accessors.size())) return Status::error(what + ": no accessor " + std::to_string(index));
    const tinygltf::Accessor& a = m.accessors[index];
    if (tinygltf::GetNumComponentsInType(a.type) != components)
        return Status::error(what + ": accessor " + std::to_string(index) + " has " +
                             std::to_string(tinygltf::GetNumComponentsInType(a.type)) + " components, not " +
                             std::to_string(components));
    if (a.bufferView < 0 || a.bufferView >= static_cast<int>(m.bufferViews.size()))
        return Status::error(what + ": accessor " + std::to_string(index) + " has no buffer view");
    const tinygltf::BufferView& v = m.bufferViews[a.bufferView];
    if (v.buffer < 0 || v.buffer >= static_cast<int>(m.buffers.size())) return Status::error(what + ": buffer view without a buffer");
    const auto& data = m.buffers[v.buffer].data;
    const int size = tinygltf::GetComponentSizeInBytes(a.componentType);
    if (size <= 0) return Status::error(what + ": unknown component type " + std::to_string(a.componentType));
    const std::size_t element = std::size_t(size) * components;
    // A stride of 0 means tightly packed elements: three floats then follow each other every 12
    // bytes, where an interleaved buffer might say 32.
    const std::size_t stride = v.byteStride ? v.byteStride : element;
    const std::size_t start = v.byteOffset + a.byteOffset;
    // The last element needs only its own bytes, not a whole stride: 10 elements of 12 bytes at
    // stride 32 end 32 * 9 + 12 = 300 bytes after start. That end must lie inside both the buffer
    // and the view. A count of 0 skips the test, since count - 1 would wrap around, and gives an
    // empty result.
    if (a.count > 0 && (start + stride * (a.count - 1) + element > data.size() ||
                        start + stride * (a.count - 1) + element > v.byteOffset + v.byteLength))
        return Status::error(what + ": accessor " + std::to_string(index) + " runs past the end of its buffer");
    std::vector<float> out(a.count * components);
    for (std::size_t i = 0; i < a.count; ++i)
        for (int c = 0; c < components; ++c) {
            const unsigned char* p = data.data() + start + stride * i + std::size_t(size) * c;
            float f = 0;
            switch (a.componentType) {
                // The offsets come from the file and need not be aligned for a float, so the bytes
                // are copied instead of read through a cast pointer.
                case TINYGLTF_COMPONENT_TYPE_FLOAT: std::memcpy(&f, p, 4); break;
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: f = a.normalized ? *p / 255.0f : *p; break;
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                    std::uint16_t s;
                    std::memcpy(&s, p, 2);
                    f = a.normalized ? s / 65535.0f : s;
                    break;
                }
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
                    std::uint32_t s;
                    std::memcpy(&s, p, 4);
                    f = static_cast<float>(s);
                    break;
                }
                // Types with a known size but no case above, such as signed shorts, end here.
                default: return Status::error(what + ": unsupported component type " + std::to_string(a.componentType));
            }
            out[i * components + c] = f;
        }
    return out;
}

// Gives one primitive's indices, still relative to its own vertices; mesh() adds the offset into
// the shared vertex list.
Result<std::vector<std::uint32_t>> readIndices(const tinygltf::Model& m, int index, std::size_t vertexCount,
                                               const std::string& what) {
    std::vector<std::uint32_t> out;
    if (index < 0) {  // unindexed triangles
        for (std::size_t i = 0; i < vertexCount; ++i) out.push_back(static_cast<std::uint32_t>(i));
        return out;
    }
    auto raw = readFloats(m, index, 1, what + " indices");
    if (!raw) return raw.status();
    for (float f : *raw) {
        if (f < 0 || f >= static_cast<float>(vertexCount)) return Status::error(what + ": an index is past the last vertex");
        out.push_back(static_cast<std::uint32_t>(f));
    }
    // mesh() takes these three at a time, so a remainder would make it read past the end.
    if (out.size() % 3) return Status::error(what + ": indices do not make whole triangles");
    return out;
}

vec3 mirror(vec3 v) { return {-v.x, v.y, v.z}; }
// The same flip for a rotation. Turns about x keep their sense while turns about y and z reverse:
// a quarter turn about y, (w 0.707, y 0.707), becomes (w 0.707, y -0.707). It has to agree with
// the vector version, or parts would turn the wrong way against their mirrored vertices.
quat mirror(quat q) { return quat(q.w, q.x, -q.y, -q.z); }

// Null when the extras are not an object or lack the key, which sends the callers below to their
// defaults. The pointer leads into extras and lives no longer than it.
const tinygltf::Value* extra(const tinygltf::Value& extras, const char* key) {
    if (!extras.IsObject() || !extras.Has(key)) return nullptr;
    return &extras.Get(key);
}

float extraNumber(const tinygltf::Value& extras, const char* key, float otherwise) {
    const tinygltf::Value* v = extra(extras, key);
    return v && v->IsNumber() ? static_cast<float>(v->GetNumberAsDouble()) : otherwise;
}

bool extraBool(const tinygltf::Value& extras, const char* key) {
    const tinygltf::Value* v = extra(extras, key);
    return v && v->IsBool() && v->Get<bool>();
}

// Fills one Model from one tinygltf model, holding references to both, so they must outlive it.
// node() has to run for the scene's roots before animations(). An error leaves the output half
// built, and loadModel then drops it.
class Reader {
public:
    Reader(const tinygltf::Model& m, Model& out, MaterialLookup material) : m_(m), out_(out), material_(material) {}

    // Appends one node, its own triangles and then its subtree. Pushing a node before its children
    // gives the order restPose relies on: a parent's index is lower than its child's. The depth
    // limit also stops a cyclic file from recursing without end.
    Status node(int index, int parent, int depth) {
        if (index < 0 || index >= static_cast<int>(m_.nodes.size())) return Status::error("no node " + std::to_string(index));
        if (depth > 64) return Status::error("nodes nest deeper than 64 (a cycle?)");
        const tinygltf::Node& n = m_.nodes[index];
        if (!n.matrix.empty()) return Status::error("node '" + n.name + "' has a matrix; give it translation, rotation and scale");
        ModelNode mn;
        mn.name = n.name;
        mn.parent = parent;
        if (n.translation.size() == 3) mn.translation = mirror(vec3(n.translation[0], n.translation[1], n.translation[2]));
        // glTF stores quaternions as x, y, z, w while this constructor takes w first, so element 3
        // leads. mat4_cast expects a unit quaternion, hence the normalising.
        if (n.rotation.size() == 4)
            mn.rotation = glm::normalize(mirror(quat(static_cast<float>(n.rotation[3]), static_cast<float>(n.rotation[0]),
                                                     static_cast<float>(n.rotation[1]), static_cast<float>(n.rotation[2]))));
        // Scale needs no mirroring: a stretch along x is the same on either side of the flip.
        if (n.scale.size() == 3) mn.scale = vec3(n.scale[0], n.scale[1], n.scale[2]);
        const int self = static_cast<int>(out_.nodes.size());
        nodeOf_[index] = self;
        mn.first = static_cast<int>(out_.indices.size());
        out_.nodes.push_back(mn);
        if (n.mesh >= 0) {
            if (n.mesh >= static_cast<int>(m_.meshes.size())) return Status::error("node '" + n.name + "' names no mesh");
            if (Status s = mesh(m_.meshes[n.mesh], self); !s) return s;
        }
        // Taken before the children add their triangles, so the range covers this part alone. If
        // first is 300 and the mesh added 36 indices, count is 36; a node without a mesh gets 0.
        out_.nodes[self].count = static_cast<int>(out_.indices.size()) - out_.nodes[self].first;
        for (int child : n.children)
            if (Status s = node(child, self, depth + 1); !s) return s;
        return {};
    }

    // Appends the mesh's primitives to the shared vertex and index lists, tagged with the given
    // part. A mesh used by two nodes is copied once for each, since every vertex carries a single
    // part index.
    Status mesh(const tinygltf::Mesh& mesh, int node) {
        for (const tinygltf::Primitive& p : mesh.primitives) {
            const std::string what = "mesh '" + mesh.name + "'";
            if (p.mode != TINYGLTF_MODE_TRIANGLES && p.mode != -1) return Status::error(what + ": only triangles are drawn");
            auto attr = [&](const char* name) {
                auto it = p.attributes.find(name);
                return it == p.attributes.end() ? -1 : it->second;
            };
            if (attr("POSITION") < 0) return Status::error(what + ": no POSITION");
            auto pos = readFloats(m_, attr("POSITION"), 3, what + " POSITION");
            if (!pos) return pos.status();
            const std::size_t count = pos->size() / 3;
            std::vector<float> nrm, col, uv;
            if (attr("NORMAL") >= 0) {
                auto r = readFloats(m_, attr("NORMAL"), 3, what + " NORMAL");
                if (!r) return r.status();
                nrm = std::move(*r);
            }
            if (attr("COLOR_0") >= 0) {
                auto r = readFloats(m_, attr("COLOR_0"), 3, what + " COLOR_0");
                if (!r) return r.status();
                col = std::move(*r);
            }
            if (attr("TEXCOORD_0") >= 0) {
                auto r = readFloats(m_, attr("TEXCOORD_0"), 2, what + " TEXCOORD_0");
                if (!r) return r.status();
                uv = std::move(*r);
            }
            // NORMAL, COLOR_0 and TEXCOORD_0 may be missing, but one that is there must cover all
            // the vertices, because the loop below reads them by the same index.
            if ((!nrm.empty() && nrm.size() != count * 3) || (!col.empty() && col.size() != count * 3) ||
                (!uv.empty() && uv.size() != count * 2))
                return Status::error(what + ": attributes of different lengths");
            auto idx = readIndices(m_, p.indices, count, what);
            if (!idx) return idx.status();

            // Without a material the primitive gets layer 0 with no gloss, metal or tint, and its
            // texture coordinates stay undivided.
            vec4 surface{0};
            float tile = 1;
            if (p.material >= 0 && p.material < static_cast<int>(m_.materials.size())) {
                const tinygltf::Material& mat = m_.materials[p.material];
                const int layer = material_ ? material_(mat.name) : 0;
                const bool tinted = mat.name == "uniform";
                const float rough = static_cast<float>(mat.pbrMetallicRoughness.roughnessFactor);
                tile = patternLook(static_cast<Pattern>(std::clamp(layer, 0, kPatternCount - 1))).metresPerTile;
                // Gloss is the reverse of glTF's roughness: 0.3 rough becomes 0.7 gloss.
                surface = {static_cast<float>(layer), 1.0f - rough, static_cast<float>(mat.pbrMetallicRoughness.metallicFactor),
                           tinted ? 1.0f : 0.0f};
            }
            const auto base = static_cast<std::uint32_t>(out_.vertices.size());
            for (std::size_t i = 0; i < count; ++i) {
                Vertex v;
                v.position = mirror(vec3((*pos)[i * 3], (*pos)[i * 3 + 1], (*pos)[i * 3 + 2]));
                if (!nrm.empty()) v.normal = mirror(vec3(nrm[i * 3], nrm[i * 3 + 1], nrm[i * 3 + 2]));
                if (!col.empty()) v.color = vec3(col[i * 3], col[i * 3 + 1], col[i * 3 + 2]);
                // Dividing by the metres a tile spans turns coordinates in metres into repeats: 3
                // on a 2 m tile becomes 1.5.
                if (!uv.empty()) v.uv = vec2(uv[i * 2], uv[i * 2 + 1]) / tile;
                v.surface = surface;
                v.node = static_cast<float>(node);
                out_.vertices.push_back(v);
            }
            const std::vector<std::uint32_t>& ix = *idx;
            // With base 100, the triangle 4, 5, 6 is stored as 104, 106, 105: the first corner
            // stays and the other two swap.
            for (std::size_t t = 0; t < ix.size(); t += 3)  // mirroring turns the winding back
                for (std::size_t k : {t, t + 2, t + 1}) out_.indices.push_back(base + ix[k]);
        }
        return {};
    }

    Status animations() {
        for (const tinygltf::Animation& a : m_.animations) {
            ModelClip clip;
            clip.name = a.name;
            clip.loop = extraBool(a.extras, "loop");
            clip.upper = extraBool(a.extras, "upper");
            clip.speed = extraNumber(a.extras, "speed", 0);
            for (const tinygltf::AnimationChannel& ch : a.channels) {
                const std::string what = "animation '" + a.name + "'";
                // Other channels, such as scale, are dropped without an error; ModelChannel can
                // hold only these two kinds.
                if (ch.target_path != "rotation" && ch.target_path != "translation") continue;
                if (ch.sampler < 0 || ch.sampler >= static_cast<int>(a.samplers.size()))
                    return Status::error(what + ": a channel names no sampler");
                auto it = nodeOf_.find(ch.target_node);
                if (it == nodeOf_.end()) return Status::error(what + ": a channel moves a node outside the scene");
                const tinygltf::AnimationSampler& s = a.samplers[ch.sampler];
                const bool rotation = ch.target_path == "rotation";
                auto times = readFloats(m_, s.input, 1, what + " times");
                if (!times) return times.status();
                auto values = readFloats(m_, s.output, rotation ? 4 : 3, what + " values");
                if (!values) return values.status();
                const std::size_t n = times->size();
                // There must be exactly one value per key. Cubic spline samplers store three, a
                // tangent on each side of the value, so they fail here: 5 keys would bring 15
                // values.
                if (n == 0 || values->size() != n * (rotation ? 4 : 3))
                    return Status::error(what + ": keys and values do not pair up");
                // Equal neighbouring times pass. Sorted keys also make times.back() the channel's
                // last moment, which the clip's length is taken from below.
                if (!std::is_sorted(times->begin(), times->end())) return Status::error(what + ": key times run backwards");
                ModelChannel c;
                c.node = it->second;
                c.rotation = rotation;
                c.times = *times;
                for (std::size_t i = 0; i < n; ++i) {
                    if (rotation) {
                        quat q = mirror(quat((*values)[i * 4 + 3], (*values)[i * 4], (*values)[i * 4 + 1], (*values)[i * 4 + 2]));
                        c.values.emplace_back(q.x, q.y, q.z, q.w);
                    } else {
                        vec3 t = mirror(vec3((*values)[i * 3], (*values)[i * 3 + 1], (*values)[i * 3 + 2]));
                        c.values.emplace_back(t, 0);
                    }
                }
                clip.length = std::max(clip.length, c.times.back());
                clip.channels.push_back(std::move(c));
            }
            out_.clips.push_back(std::move(clip));
        }
        return {};
    }

private:
    const tinygltf::Model& m_;
    Model& out_;
    MaterialLookup material_;
    // From a glTF node index to the part's index in out_.nodes. The two can differ, because parts
    // are numbered in the order the walk reaches them.
    std::map<int, int> nodeOf_;
};

}  // namespace

// When names repeat, the first part in tree order wins.
int Model::node(std::string_view n) const {
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].name == n) return static_cast<int>(i);
    return -1;
}

// The pointer leads into clips, so it holds only while that vector is left unchanged.
const ModelClip* Model::clip(std::string_view n) const {
    for (const ModelClip& c : clips)
        if (c.name == n) return &c;
    return nullptr;
}

// One forward pass is enough because parents precede children: out[n.parent] is final by the time
// a child reads it. A point is scaled, rotated and moved within its part, then carried along by
// the parent's matrix.
std::vector<glm::mat4> Model::restPose() const {
    std::vector<glm::mat4> out(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const ModelNode& n = nodes[i];
        glm::mat4 local = glm::scale(glm::translate(glm::mat4(1), n.translation) * glm::mat4_cast(n.rotation), n.scale);
        out[i] = n.parent >= 0 ? out[n.parent] * local : local;
    }
    return out;
}

Result<Model> loadModel(const std::filesystem::path& file, std::string name, MaterialLookup material) {
    const std::string where = "model " + file.string();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return Status::error(where + ": no such file");
    tinygltf::TinyGLTF loader;
    tinygltf::Model m;
    std::string err, warn;
    if (!loader.LoadBinaryFromFile(&m, &err, &warn, file.string()))
        return Status::error(where + ": not a readable binary glTF file" + (err.empty() ? "" : " (" + err + ")"));
    Model out;
    out.name = std::move(name);
    Reader reader(m, out, material);
    std::vector<int> roots;
    // The file's default scene is used, or the first one when none is named; nodes outside the
    // chosen scene are not loaded.
    if (m.defaultScene >= 0 && m.defaultScene < static_cast<int>(m.scenes.size())) roots = m.scenes[m.defaultScene].nodes;
    else if (!m.scenes.empty()) roots = m.scenes.front().nodes;
    if (roots.empty()) return Status::error(where + ": no scene with nodes");
    for (int r : roots)
        if (Status s = reader.node(r, -1, 0); !s) return Status::error(where + ": " + s.message());
    if (out.indices.empty()) return Status::error(where + ": no triangles");
    if (Status s = reader.animations(); !s) return Status::error(where + ": " + s.message());
    std::vector<glm::mat4> rest = out.restPose();
    // Vertices are stored in their own part's space, so each goes through that part's rest matrix
    // before it can widen the bounds.
    for (const Vertex& v : out.vertices) out.bounds.encapsulate(vec3(rest[static_cast<int>(v.node)] * vec4(v.position, 1)));
    return out;
}

// The names double as paths: "weapons/hornet" is read from weapons/hornet.glb under the folder.
const std::vector<std::string>& ModelLibrary::required() {
    static const std::vector<std::string> names{
        "soldier", "cash", "health", "ammo", "door", "helicopter", "drone",
        "weapons/hornet", "weapons/viper", "weapons/jackal", "weapons/cobra", "weapons/raptor", "weapons/titan"};
    return names;
}

// Drops what was loaded before, so pointers from an earlier find() end here. On an error the
// models ahead of the failing one stay in the map, and find() gives null for the rest.
Status ModelLibrary::load(const std::filesystem::path& folder) {
    models_.clear();
    for (const std::string& name : required()) {
        auto m = loadModel(folder / (name + ".glb"), name, &materialLayer);
        if (!m) return m.status();
        models_.emplace(name, std::make_unique<Model>(std::move(*m)));
    }
    return {};
}

// The map's std::less<> lets a string_view be looked up without building a std::string.
const Model* ModelLibrary::find(std::string_view name) const {
    auto it = models_.find(name);
    return it == models_.end() ? nullptr : it->second.get();
}

}  // namespace sk::desktop
