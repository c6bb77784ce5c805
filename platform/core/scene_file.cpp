#include "platform/core/scene_file.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

namespace sk {

namespace fs = std::filesystem;

namespace {

// ---- text to JSON ------------------------------------------------------------------------

struct Prescan {
    Status depth;               // nesting too deep: refused before the parser sees it
    std::string duplicateKey;   // the first repeated key, reported once the syntax is fine
};

// One pass over the raw text that counts nesting and spots repeated keys. The parser would
// recurse as deep as the file asks and keep only the last of two equal keys; neither is
// acceptable for authored content.
Prescan prescan(std::string_view text) {
    struct Level {
        bool object;
        bool expectKey;
        std::set<std::string_view> keys;
    };
    Prescan out;
    std::vector<Level> stack;
    int line = 1, column = 0;
    auto where = [&] { return "line " + std::to_string(line) + ", column " + std::to_string(column); };
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\n') {
            ++line;
            column = 0;
            continue;
        }
        ++column;
        switch (c) {
            case '"': {
                std::string at = where();
                std::size_t j = i + 1;
                while (j < text.size() && text[j] != '"' && text[j] != '\n') j += text[j] == '\\' ? 2 : 1;
                if (j >= text.size() || text[j] != '"') return out;  // the parser names the broken string
                std::string_view raw = text.substr(i + 1, j - i - 1);
                column += static_cast<int>(j - i);
                i = j;
                if (!stack.empty() && stack.back().object && stack.back().expectKey) {
                    stack.back().expectKey = false;
                    if (!stack.back().keys.insert(raw).second && out.duplicateKey.empty())
                        out.duplicateKey = "duplicate key \"" + std::string(raw) + "\" at " + at;
                }
                break;
            }
            case '{':
            case '[':
                stack.push_back({c == '{', c == '{', {}});
                if (stack.size() > static_cast<std::size_t>(kMaxJsonDepth)) {
                    out.depth = Status::error("nested deeper than " + std::to_string(kMaxJsonDepth) +
                                              " levels at " + where());
                    return out;
                }
                break;
            case '}':
            case ']':
                if (!stack.empty()) stack.pop_back();
                break;
            case ',':
                if (!stack.empty() && stack.back().object) stack.back().expectKey = true;
                break;
            default:
                break;
        }
    }
    return out;
}

Result<std::string> readFile(const fs::path& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return Status::error(file.generic_string() + ": no such file");
    std::ifstream in(file, std::ios::binary);
    if (!in) return Status::error(file.generic_string() + ": cannot be opened");
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return Status::error(file.generic_string() + ": cannot be read");
    return text.str();
}

// Content paths come from data files: keep them inside the content root.
Result<std::string> contentPath(std::string_view written) {
    fs::path p(written);
    fs::path normal = p.lexically_normal();
    if (written.empty() || p.has_root_name() || p.has_root_directory() || normal.empty() ||
        *normal.begin() == "..")
        return Status::error("prefab path \"" + std::string(written) +
                             "\" must be a relative path inside the content root");
    return normal.generic_string();
}

const Json* member(const Json& object, const std::string& key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::string join(std::string_view parent, std::string_view name) {
    return parent.empty() ? std::string(name) : std::string(parent) + "/" + std::string(name);
}

// "field "Levels[3]" of GameManager: expected ..." from a codec's "[3]: expected ...".
std::string fieldMessage(std::string_view field, std::string_view type, std::string_view message) {
    std::string subscript;
    if (message.starts_with('[')) {
        std::size_t cut = message.find(": ");
        if (cut != std::string_view::npos) {
            subscript = std::string(message.substr(0, cut));
            message.remove_prefix(cut + 2);
        }
    }
    return "field \"" + std::string(field) + subscript + "\" of " + std::string(type) + ": " + std::string(message);
}

// ---- entity paths ------------------------------------------------------------------------

// Every transform that `path` names below the given first level; more than one means the
// path is ambiguous.
Result<std::vector<Transform*>> matchPath(std::vector<Transform*> level, std::string_view path) {
    std::vector<Transform*> current;
    bool first = true;
    while (true) {
        std::size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        if (part.empty()) return Status::error("malformed path (an empty name between slashes)");
        std::vector<Transform*> next;
        if (first) {
            for (Transform* t : level)
                if (t->entity().name() == part) next.push_back(t);
        } else {
            for (Transform* t : current)
                for (Transform* c : t->children())
                    if (c->entity().name() == part) next.push_back(c);
        }
        current = std::move(next);
        first = false;
        if (current.empty() || slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return current;
}

Result<Entity*> pickOne(Result<std::vector<Transform*>> found) {
    if (!found) return found.status();
    if (found->empty()) return Status::error("no entity at that path");
    if (found->size() > 1)
        return Status::error(std::to_string(found->size()) + " entities match that path; names on it must be unique");
    return &found->front()->entity();
}

std::vector<Transform*> transformsOf(const std::vector<Entity*>& entities) {
    std::vector<Transform*> out;
    for (Entity* e : entities) out.push_back(&e->transform());
    return out;
}

// A path from a prefab root: "" or "." is the root itself.
Result<Entity*> findBelow(Entity& base, std::string_view path) {
    while (path.starts_with("./")) path.remove_prefix(2);
    if (path.empty() || path == ".") return &base;
    return pickOne(matchPath(base.transform().children(), path));
}

// ---- the loader --------------------------------------------------------------------------

const std::set<std::string, std::less<>> kEntityKeys = {"name",     "tag",   "layer",      "active",
                                                        "position", "rotation", "scale", "components",
                                                        "children"};
const std::set<std::string, std::less<>> kInstanceKeys = {"prefab",   "name",     "tag",   "layer",    "active",
                                                          "position", "rotation", "scale", "overrides"};
const std::set<std::string, std::less<>> kComponentKeys = {"type", "enabled", "fields"};
constexpr std::size_t kMaxPrefabNesting = 64;

// Reads one file (and the prefab files it instances) into the world's open build, then
// resolves every reference once all of it exists.
class Loader final : public IndexedReadContext {
public:
    // Which live entities a "/" path may name when the file has none there: during a scene
    // load the old scene is about to go, so only those kept across loads.
    enum class Live { Persistent, All };

    Loader(World& world, Live live) : world_(world), content_(world.service<Content>()), live_(live) {}

    World& world() override { return world_; }

    void resolveLater(std::string path, std::function<Status(Entity&)> apply) override {
        const Frame& f = frames_.back();
        pending_.push_back({f.base, f.isPrefab, std::move(path), readingWhere(), f.context, reading_.component,
                            reading_.field, std::move(apply)});
    }
    void enterElement(std::size_t index) override { subscripts_.push_back(index); }
    void leaveElement() override { subscripts_.pop_back(); }

    Status loadScene(const Json& doc, std::string file) {
        frames_.push_back({std::move(file), "", "", nullptr, false});
        if (!doc.is_object()) return failFile("expected {\"entities\": [...]} at the top");
        for (auto& [key, value] : doc.items())
            if (key != "entities") return failFile("unknown key \"" + key + "\" at the top (expected \"entities\")");
        const Json* entities = member(doc, "entities");
        if (!entities || !entities->is_array()) return failFile("expected \"entities\": [...] at the top");
        for (std::size_t i = 0; i < entities->size(); ++i) {
            Entity* made = nullptr;
            if (Status s = buildEntity((*entities)[i], nullptr, "", i, 1, made); !s) return s;
        }
        return resolveAll();
    }

    Result<Entity*> loadPrefab(std::string_view written, Transform* parent) {
        Result<std::string> key = contentPath(written);
        if (!key) return key.status();
        Result<const Json*> doc = content_.prefab(*key);
        if (!doc) return doc.status();
        Entity* root = nullptr;
        if (Status s = buildPrefabTree(*key, **doc, parent, 1, "", root); !s) return s;
        if (Status s = resolveAll(); !s) return s;
        return root;
    }

private:
    struct Frame {
        std::string file;       // as named in messages
        std::string prefabKey;  // the prefab's content path; empty for a scene file
        std::string context;    // where this prefab was instanced, appended to messages
        Entity* base = nullptr; // the instance root relative paths start from
        bool isPrefab = false;
    };
    struct Pending {
        Entity* base;
        bool inPrefab;
        std::string path;
        std::string where;
        std::string context;
        const Component* component;
        std::string field;
        std::function<Status(Entity&)> apply;
    };
    struct Reading {
        const Component* component = nullptr;
        std::string field;
        std::string type;
        std::string entityPath;
    };

    // ---- messages ----

    Status failFile(const std::string& detail) const {
        const Frame& f = frames_.back();
        return Status::error(f.file + ": " + detail + f.context);
    }
    Status fail(std::string_view entityPath, const std::string& detail) const {
        const Frame& f = frames_.back();
        return Status::error(f.file + ": entity \"" + std::string(entityPath) + "\": " + detail + f.context);
    }
    std::string readingWhere() const {
        std::string label = reading_.field;
        for (std::size_t i : subscripts_) label += "[" + std::to_string(i) + "]";
        return frames_.back().file + ": entity \"" + reading_.entityPath + "\": field \"" + label + "\" of " +
               reading_.type + ": ";
    }

    // ---- entities ----

    void noteCreated(Entity& e, Transform* parent) {
        if (!parent) roots_.push_back(&e);
        // the first entity made for a prefab is its root (also for a prefab whose root is
        // itself an instance of another)
        for (auto it = frames_.rbegin(); it != frames_.rend() && it->isPrefab && !it->base; ++it) it->base = &e;
    }

    Status buildEntity(const Json& node, Transform* parent, const std::string& parentPath, std::size_t index,
                       int depth, Entity*& out) {
        std::string unnamed = join(parentPath, "[" + std::to_string(index) + "]");
        if (!node.is_object()) return fail(unnamed, codec::expected("an entity (a JSON object)", node).message());
        if (depth > kMaxEntityDepth)
            return fail(unnamed, "entities nested deeper than " + std::to_string(kMaxEntityDepth) + " levels");
        if (member(node, "prefab")) return buildInstance(node, parent, parentPath, index, depth, out);

        const Json* name = member(node, "name");
        if (!name) return fail(unnamed, "missing required \"name\"");
        if (Status s = checkName(*name); !s) return fail(unnamed, "field \"name\": " + s.message());
        std::string path = join(parentPath, name->get<std::string>());
        for (auto& [key, value] : node.items())
            if (!kEntityKeys.contains(key)) return fail(path, "unknown key \"" + key + "\"");

        Entity& e = world_.createEntity(name->get<std::string>(), parent);
        noteCreated(e, parent);
        if (Status s = applyEntityKeys(node, e, path); !s) return s;
        if (Status s = buildComponents(node, e, path); !s) return s;
        if (const Json* children = member(node, "children")) {
            if (!children->is_array())
                return fail(path, "field \"children\": " + codec::expected("a list of entities", *children).message());
            for (std::size_t i = 0; i < children->size(); ++i) {
                Entity* child = nullptr;
                if (Status s = buildEntity((*children)[i], &e.transform(), path, i, depth + 1, child); !s) return s;
            }
        }
        out = &e;
        return {};
    }

    static Status checkName(const Json& name) {
        if (!name.is_string()) return codec::expected("a string", name);
        const std::string& s = name.get_ref<const std::string&>();
        if (s.empty()) return Status::error("an entity name cannot be empty");
        if (s.find('/') != std::string::npos) return Status::error("an entity name cannot contain '/' (paths use it)");
        return {};
    }

    // One optional key of an entity, read with the field codec of its type.
    template <class V, class Apply>
    Status applyKey(const Json& node, const char* key, const std::string& path, Apply apply) {
        const Json* j = member(node, key);
        if (!j) return {};
        V value{};
        if (Status s = FieldCodec<V>::read(*j, value, *this); !s)
            return fail(path, "field \"" + std::string(key) + "\": " + s.message());
        return apply(value);
    }

    // name is handled by the caller; these may also be set on a prefab instance
    Status applyEntityKeys(const Json& node, Entity& e, const std::string& path) {
        Transform& t = e.transform();
        Status s = applyKey<std::string>(node, "tag", path, [&](const std::string& v) {
            e.setTag(v);
            return Status();
        });
        if (s) s = applyKey<int>(node, "layer", path, [&](int v) {
            if (v < 0 || v > 31) return fail(path, "field \"layer\": expected a layer 0..31, found " + std::to_string(v));
            e.setLayer(v);
            return Status();
        });
        if (s) s = applyKey<bool>(node, "active", path, [&](bool v) {
            e.setActive(v);
            return Status();
        });
        if (s) s = applyKey<vec3>(node, "position", path, [&](vec3 v) {
            t.setLocalPosition(v);
            return Status();
        });
        if (s) s = applyKey<quat>(node, "rotation", path, [&](quat v) {
            t.setLocalRotation(v);
            return Status();
        });
        if (s) s = applyKey<vec3>(node, "scale", path, [&](vec3 v) {
            t.setLocalScale(v);
            return Status();
        });
        return s;
    }

    Status buildComponents(const Json& node, Entity& e, const std::string& path) {
        const Json* list = member(node, "components");
        if (!list) return {};
        if (!list->is_array())
            return fail(path, "field \"components\": " + codec::expected("a list of components", *list).message());
        for (std::size_t i = 0; i < list->size(); ++i) {
            const Json& cj = (*list)[i];
            std::string which = "component [" + std::to_string(i) + "]: ";
            if (!cj.is_object()) return fail(path, which + codec::expected("a JSON object", cj).message());
            const Json* type = member(cj, "type");
            if (!type || !type->is_string()) return fail(path, which + "missing \"type\" (a registered type name)");
            const std::string& typeName = type->get_ref<const std::string&>();
            const TypeInfo* info = world_.types().find(typeName);
            if (!info) return fail(path, which + "unknown component type \"" + typeName + "\"");
            if (!info->create)
                return fail(path, which + "component type \"" + typeName + "\" cannot be made from a file");
            for (auto& [key, value] : cj.items())
                if (!kComponentKeys.contains(key))
                    return fail(path, which + "unknown key \"" + key + "\" of " + typeName);

            std::unique_ptr<Component> owned = info->create();
            Component& c = *owned;
            e.attach(std::move(owned));
            if (const Json* enabled = member(cj, "enabled")) {
                if (!enabled->is_boolean())
                    return fail(path, "field \"enabled\" of " + typeName + ": " +
                                          codec::expected("true or false", *enabled).message());
                c.setEnabled(enabled->get<bool>());
            }
            if (const Json* fields = member(cj, "fields")) {
                if (!fields->is_object())
                    return fail(path, which + "\"fields\": " + codec::expected("a JSON object", *fields).message());
                for (auto& [key, value] : fields->items())
                    if (Status s = readField(c, *info, key, value, path); !s) return s;
            }
        }
        return {};
    }

    Status readField(Component& c, const TypeInfo& info, const std::string& name, const Json& value,
                     const std::string& path) {
        const FieldInfo* f = info.field(name);
        if (!f) {
            std::string known;
            for (const FieldInfo& k : info.fields) known += (known.empty() ? "" : ", ") + k.name;
            return fail(path, "unknown field \"" + name + "\" of " + info.name +
                                  (known.empty() ? " (it has no fields)" : " (its fields: " + known + ")"));
        }
        // a value read again (an override) replaces what the prefab asked for, references too
        std::erase_if(pending_, [&](const Pending& p) { return p.component == &c && p.field == name; });
        reading_ = {&c, name, info.name, path};
        Status s = f->read(c, value, *this);
        reading_ = {};
        subscripts_.clear();
        if (!s) return fail(path, fieldMessage(name, info.name, s.message()));
        return {};
    }

    // ---- prefab instances ----

    Status buildInstance(const Json& node, Transform* parent, const std::string& parentPath, std::size_t index,
                         int depth, Entity*& out) {
        const Json* name = member(node, "name");
        std::string unnamed = join(parentPath, "[" + std::to_string(index) + "]");
        if (name) {
            if (Status s = checkName(*name); !s) return fail(unnamed, "field \"name\": " + s.message());
        }
        const Json& prefab = *member(node, "prefab");
        if (!prefab.is_string())
            return fail(name ? join(parentPath, name->get<std::string>()) : unnamed,
                        "field \"prefab\": " + codec::expected("a prefab path (a string)", prefab).message());
        std::string written = join(parentPath, name ? name->get<std::string>() : rootName(prefab.get<std::string>(), unnamed));
        for (auto& [key, value] : node.items())
            if (!kInstanceKeys.contains(key)) return fail(written, "unknown key \"" + key + "\" of a prefab instance");

        Result<std::string> key = contentPath(prefab.get<std::string>());
        if (!key) return fail(written, "field \"prefab\": " + key.error());
        if (Status s = checkCycle(*key); !s) return fail(written, "field \"prefab\": " + s.message());
        if (frames_.size() > kMaxPrefabNesting)
            return fail(written, "prefab instances nested deeper than " + std::to_string(kMaxPrefabNesting) + " files");
        Result<const Json*> doc = content_.prefab(*key);
        if (!doc) return fail(written, "field \"prefab\": " + doc.error());

        std::string context = " (in the prefab instance \"" + written + "\" of " + frames_.back().file + ")" +
                              frames_.back().context;
        Entity* root = nullptr;
        if (Status s = buildPrefabTree(*key, **doc, parent, depth, context, root); !s) return s;

        // the instance's own keys, in the file that instances it
        if (name) root->setName(name->get<std::string>());
        std::string path = join(parentPath, root->name());
        if (Status s = applyEntityKeys(node, *root, path); !s) return s;
        if (Status s = applyOverrides(node, *root, path); !s) return s;
        out = root;
        return {};
    }

    // The name an unnamed instance will have, for messages written while it is built.
    std::string rootName(const std::string& written, const std::string& fallback) {
        std::string path = written;
        for (std::size_t hops = 0; hops < kMaxPrefabNesting; ++hops) {
            Result<std::string> key = contentPath(path);
            Result<const Json*> doc = key ? content_.prefab(*key) : Result<const Json*>(key.status());
            const Json* tree = doc && (*doc)->is_object() ? member(**doc, "prefab") : nullptr;
            if (!tree || !tree->is_object()) break;
            const Json* name = member(*tree, "name");
            if (name && name->is_string()) return name->get<std::string>();
            const Json* inner = member(*tree, "prefab");
            if (!inner || !inner->is_string()) break;
            path = inner->get<std::string>();
        }
        return fallback.substr(fallback.rfind('/') + 1);
    }

    Status checkCycle(const std::string& key) const {
        auto it = std::find_if(frames_.begin(), frames_.end(), [&](const Frame& f) { return f.prefabKey == key; });
        if (it == frames_.end()) return {};
        std::string chain;
        for (; it != frames_.end(); ++it) chain += it->prefabKey + " -> ";
        return Status::error("prefab cycle: " + chain + key);
    }

    Status buildPrefabTree(const std::string& key, const Json& doc, Transform* parent, int depth,
                           std::string context, Entity*& root) {
        frames_.push_back({content_.locate(key).generic_string(), key, std::move(context), nullptr, true});
        Status s;
        const Json* tree = doc.is_object() && doc.size() == 1 ? member(doc, "prefab") : nullptr;
        if (!tree) s = failFile("expected {\"prefab\": <entity>} at the top");
        else s = buildEntity(*tree, parent, "", 0, depth, root);
        frames_.pop_back();
        return s;
    }

    Status applyOverrides(const Json& node, Entity& root, const std::string& path) {
        const Json* overrides = member(node, "overrides");
        if (!overrides) return {};
        if (!overrides->is_object())
            return fail(path, "field \"overrides\": " + codec::expected("a JSON object", *overrides).message());
        for (auto& [childPath, byType] : overrides->items()) {
            Result<Entity*> target = findBelow(root, childPath);
            if (!target) return fail(path, "override \"" + childPath + "\": " + target.error() + " inside the prefab");
            std::string targetPath = *target == &root ? path : join(path, childPath);
            if (!byType.is_object())
                return fail(targetPath, "override: " + codec::expected("{\"<ComponentType>\": {...}}", byType).message());
            for (auto& [typeName, fields] : byType.items()) {
                const TypeInfo* info = world_.types().find(typeName);
                if (!info) return fail(targetPath, "override: unknown component type \"" + typeName + "\"");
                std::vector<Component*> matches;
                for (auto& c : (*target)->components())
                    if (std::type_index(typeid(*c)) == info->type) matches.push_back(c.get());
                if (matches.empty()) return fail(targetPath, "override: the entity has no " + typeName + " component");
                if (matches.size() > 1)
                    return fail(targetPath, "override: the entity has " + std::to_string(matches.size()) + " " +
                                                typeName + " components and an override cannot tell them apart");
                if (!fields.is_object())
                    return fail(targetPath, "override of " + typeName + ": " +
                                                codec::expected("{\"<field>\": value}", fields).message());
                for (auto& [fieldName, value] : fields.items())
                    if (Status s = readField(*matches.front(), *info, fieldName, value, targetPath); !s) return s;
            }
        }
        return {};
    }

    // ---- references ----

    Result<Entity*> find(const Pending& p) const {
        std::string_view path = p.path;
        if (path.starts_with('/')) {
            path.remove_prefix(1);
            if (path.empty()) return Status::error("\"/\" alone names no entity");
            Result<std::vector<Transform*>> mine = matchPath(transformsOf(roots_), path);
            if (!mine || !mine->empty()) return pickOne(std::move(mine));
            std::vector<Entity*> live;
            for (Entity* e : world_.rootEntities())
                if (live_ == Live::All || e->persistent()) live.push_back(e);
            return pickOne(matchPath(transformsOf(live), path));
        }
        if (p.inPrefab) return findBelow(*p.base, path);
        if (path.empty()) return Status::error("an empty path names no entity");
        return pickOne(matchPath(transformsOf(roots_), path));
    }

    Status resolveAll() {
        for (std::size_t i = 0; i < pending_.size(); ++i) {
            const Pending& p = pending_[i];
            Result<Entity*> e = find(p);
            Status s = e ? p.apply(**e) : e.status();
            if (!s) return Status::error(p.where + "reference \"" + p.path + "\": " + s.message() + p.context);
        }
        pending_.clear();
        return {};
    }

    World& world_;
    Content& content_;
    Live live_;
    std::vector<Frame> frames_;
    std::vector<Entity*> roots_;
    std::vector<Pending> pending_;
    Reading reading_;
    std::vector<std::size_t> subscripts_;
};

// Runs fn in the open build (whose owner abandons it on error), or in one of its own that
// it commits or abandons.
template <class F>
auto inBuild(World& world, F fn) -> decltype(fn(Loader::Live::All)) {
    if (world.building()) return fn(Loader::Live::Persistent);
    world.beginBuild(world.activeSceneId());
    auto result = fn(Loader::Live::All);
    std::unique_ptr<World::Build> build = world.endBuild();
    if (result) world.commit(std::move(build));
    else world.abandon(std::move(build));
    return result;
}

// A context for setting one field of a live component: references resolve against the
// live scene once the value is read.
class LiveContext final : public FieldReadContext {
public:
    explicit LiveContext(World& world) : world_(world) {}
    World& world() override { return world_; }
    void resolveLater(std::string path, std::function<Status(Entity&)> apply) override {
        pending_.emplace_back(std::move(path), std::move(apply));
    }
    Status resolve() {
        std::vector<Transform*> roots = transformsOf(world_.rootEntities());
        for (auto& [path, apply] : pending_) {
            std::string_view p = path;
            if (p.starts_with('/')) p.remove_prefix(1);
            Result<Entity*> e = p.empty() ? Result<Entity*>(Status::error("an empty path names no entity"))
                                          : pickOne(matchPath(roots, p));
            Status s = e ? apply(**e) : e.status();
            if (!s) return Status::error("reference \"" + path + "\": " + s.message());
        }
        return {};
    }

private:
    World& world_;
    std::vector<std::pair<std::string, std::function<Status(Entity&)>>> pending_;
};

}  // namespace

// ---- content -------------------------------------------------------------------------------

void Content::setRoot(fs::path root) {
    root_ = std::move(root);
    prefabs_.clear();
}

fs::path Content::locate(const fs::path& path) const { return path.is_absolute() ? path : root_ / path; }

Result<const Json*> Content::prefab(std::string_view path) {
    if (auto it = prefabs_.find(path); it != prefabs_.end()) return &it->second;
    fs::path file = locate(fs::path(path));
    Result<std::string> text = readFile(file);
    if (!text) return text.status();
    Result<Json> doc = parseContentJson(*text, file.generic_string());
    if (!doc) return doc.status();
    return &prefabs_.emplace(std::string(path), std::move(*doc)).first->second;
}

Result<Json> parseContentJson(std::string_view text, std::string_view name) {
    Prescan scan = prescan(text);
    if (!scan.depth) return Status::error(std::string(name) + ": " + scan.depth.message());
    Json doc;
    try {
        doc = Json::parse(text.begin(), text.end());
    } catch (const Json::exception& e) {  // syntax errors, and numbers too large for a double
        std::string what = e.what();
        std::size_t cut = what.find("] ");
        return Status::error(std::string(name) + ": " + (cut == std::string::npos ? what : what.substr(cut + 2)));
    }
    if (!scan.duplicateKey.empty()) return Status::error(std::string(name) + ": " + scan.duplicateKey);
    return doc;
}

// ---- scenes and prefabs --------------------------------------------------------------------

Status loadSceneText(World& world, std::string_view json, std::string_view nameForMessages) {
    return inBuild(world, [&](Loader::Live live) {
        Result<Json> doc = parseContentJson(json, nameForMessages);
        if (!doc) return doc.status();
        Loader loader(world, live);
        return loader.loadScene(*doc, std::string(nameForMessages));
    });
}

Status loadSceneFile(World& world, const fs::path& file) {
    fs::path located = world.service<Content>().locate(file);
    Result<std::string> text = readFile(located);
    if (!text) return text.status();
    return loadSceneText(world, *text, located.generic_string());
}

SceneDef sceneFromFile(std::string name, fs::path file) {
    return {std::move(name), [file = std::move(file)](World& world) { return loadSceneFile(world, file); }};
}

Result<Entity*> instantiatePrefab(World& world, std::string_view prefabPath, Transform* parent, vec3 position,
                                  quat rotation) {
    Result<Entity*> made = inBuild(world, [&](Loader::Live live) -> Result<Entity*> {
        Loader loader(world, live);
        Result<Entity*> root = loader.loadPrefab(prefabPath, parent);
        if (root) (*root)->transform().setPositionAndRotation(position, rotation);
        return root;
    });
    if (!made) world.log().error("prefab \"" + std::string(prefabPath) + "\" not instanced: " + made.error());
    return made;
}

// ---- inspection ----------------------------------------------------------------------------

Json dumpEntityTree(World& world, const Entity& e) {
    const Transform& t = e.transform();
    Json out = {{"name", e.name()},
                {"tag", e.tag()},
                {"layer", e.layer()},
                {"active", e.activeSelf()},
                {"position", FieldCodec<vec3>::write(t.localPosition())},
                {"rotation", FieldCodec<quat>::write(t.localRotation())},
                {"scale", FieldCodec<vec3>::write(t.localScale())}};
    Json components = Json::array();
    for (auto& c : e.components()) {
        const TypeInfo* info = world.types().of(*c);
        if (!info) {
            components.push_back({{"type", codec::shortName(typeid(*c))}, {"registered", false}});
            continue;
        }
        Json fields = Json::object();
        for (const FieldInfo& f : info->fields) fields[f.name] = f.write(*c);
        components.push_back({{"type", info->name}, {"enabled", c->enabled()}, {"fields", std::move(fields)}});
    }
    if (!components.empty()) out["components"] = std::move(components);
    Json children = Json::array();
    for (const Transform* child : t.children()) children.push_back(dumpEntityTree(world, child->entity()));
    if (!children.empty()) out["children"] = std::move(children);
    return out;
}

Status writeField(World& world, Component& component, std::string_view fieldName, const Json& value) {
    const TypeInfo* info = world.types().of(component);
    if (!info) return Status::error("component " + codec::shortName(typeid(component)) + " is not a registered type");
    const FieldInfo* f = info->field(fieldName);
    if (!f) return Status::error(info->name + " has no field \"" + std::string(fieldName) + "\"");
    Json before = f->write(component);
    auto apply = [&](const Json& j) {
        LiveContext ctx(world);
        Status s = f->read(component, j, ctx);
        return s ? ctx.resolve() : s;
    };
    if (Status s = apply(value); !s) {
        apply(before);  // a rejected value leaves the field as it was
        return Status::error(fieldMessage(fieldName, info->name, s.message()));
    }
    return {};
}

}  // namespace sk
