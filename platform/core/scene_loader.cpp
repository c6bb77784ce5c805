/*
 * Turns scene and prefab JSON into entities in a World, in two phases. Entities, components and
 * fields are first built depth first, and a node with a "prefab" key is replaced by the tree of
 * that prefab file, read by the same code under a new frame. References met while fields are read
 * are only queued, and they are looked up and applied once the whole tree stands, so a field may
 * name an entity that comes later in the file. One SceneLoader serves one load: its frame stack
 * says which file is being read, and its queue, root list and entity count span all the files of
 * that load. The first failure ends the load and comes back as a Status, and nothing here removes
 * the entities made before it.
 */
#include "platform/core/scene_loader.h"

#include <algorithm>
#include <array>
#include <functional>
#include <string_view>
#include <utility>

#include "platform/core/scene_file.h"

namespace sk::scene_loading {

namespace fs = std::filesystem;

Result<std::string> contentPath(std::string_view written) {
    // a path stops at a NUL when it reaches the file system, so it would name another file
    if (std::size_t nul = written.find('\0'); nul != std::string_view::npos)
        return Status::error("prefab path \"" + std::string(written.substr(0, nul)) + "\\0...\" holds a NUL byte (at " +
                             std::to_string(nul) + "), which no file name can");
    fs::path p(written);
    // Normalising works on the text alone, without touching the disk: "a/./b/../c" becomes "a/c",
    // and "a/../../x" becomes "../x", which the next check refuses. The result also serves as the
    // cache key and in the cycle check, so two spellings of one path have to end up equal.
    fs::path normal = p.lexically_normal();
    // A root name and a root directory are tested separately because on Windows "C:x" has only the
    // first and "\x" only the second. The emptiness tests must stay ahead of *normal.begin(),
    // which needs at least one element.
    if (written.empty() || p.has_root_name() || p.has_root_directory() || normal.empty() ||
        *normal.begin() == "..")
        return Status::error("prefab path \"" + std::string(written) +
                             "\" must be a relative path inside the content root");
    // The generic form uses '/' on every platform, so a key doesn't depend on where the load runs.
    return normal.generic_string();
}


std::string fieldMessage(std::string_view field, std::string_view type, std::string_view message) {
    std::string subscript;
    // Moves a leading subscript from the message to the field name. For "[2][0]: expected a
    // number" the cut is at 6, so "[2][0]" joins the field and 8 characters are dropped. A message
    // that starts with '[' but holds no ": " is kept whole.
    if (message.starts_with('[')) {
        std::size_t cut = message.find(": ");
        if (cut != std::string_view::npos) {
            subscript = std::string(message.substr(0, cut));
            message.remove_prefix(cut + 2);
        }
    }
    return "field \"" + std::string(field) + subscript + "\" of " + std::string(type) + ": " + std::string(message);
}

// Walks the path one name at a time and keeps every transform that matches so far, so with two
// roots "A" that each have a child "B", "A/B" gives two results. No match is an empty list, not an
// error; only an empty name is an error.
Result<std::vector<Transform*>> matchPath(std::vector<Transform*> level, std::string_view path) {
    std::vector<Transform*> current;
    bool first = true;
    while (true) {
        std::size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        // Catches "", "A//B" and a trailing slash as in "A/", where the rest after the slash is
        // empty. It is reached only while the names before it matched, so "X//B" with no "X" gives
        // an empty list instead.
        if (part.empty()) return Status::error("malformed path (an empty name between slashes)");
        std::vector<Transform*> next;
        // The first name is compared with the given entities themselves, later names with the
        // children of the previous matches.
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
    // A failed match has no list to look at, so its own message must be passed on before the list
    // is read.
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

namespace {

// Null means the key is absent. Otherwise the pointer refers into `object` and is good only as
// long as that JSON stays alive and unchanged.
const Json* member(const Json& object, std::string_view key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// An empty parent adds no slash, since a leading '/' would give the path another meaning.
std::string join(std::string_view parent, std::string_view name) {
    return parent.empty() ? std::string(name) : std::string(parent) + "/" + std::string(name);
}

// A path from a prefab root: "" or "." is the root itself.
Result<Entity*> findBelow(Entity& base, std::string_view path) {
    while (path.starts_with("./")) path.remove_prefix(2);
    if (path.empty() || path == ".") return &base;
    // The search starts at the children, so the root's own name is not part of the path: in a
    // prefab with root "Door" and child "Handle", the child is "Handle", not "Door/Handle".
    // Renaming an instance therefore leaves the paths inside it intact.
    return pickOne(matchPath(base.transform().children(), path));
}
// The keys each kind of object may hold; a handful, so a look along the list is quickest.
template <std::size_t N>
struct Keys {
    std::array<std::string_view, N> allowed;
    bool contains(std::string_view key) const {
        return std::find(allowed.begin(), allowed.end(), key) != allowed.end();
    }
};
constexpr Keys<9> kEntityKeys{{"name", "tag", "layer", "active", "position", "rotation", "scale", "components", "children"}};
// An instance takes no "components" or "children" of its own; it can change field values of
// existing components through "overrides". "prefab" is missing from the entity list because its
// presence is what sends a node to buildInstance.
constexpr Keys<9> kInstanceKeys{{"prefab", "name", "tag", "layer", "active", "position", "rotation", "scale", "overrides"}};
constexpr Keys<3> kComponentKeys{{"type", "enabled", "fields"}};
// Also bounds the search in rootName, which runs before the cycle check.
constexpr std::size_t kMaxPrefabNesting = 64;

// Reads one file (and the prefab files it instances) into the world's open build, then
// resolves every reference once all of it exists.
class SceneLoader final : public IndexedReadContext {
public:
    SceneLoader(World& world, Live live) : world_(world), content_(world.service<Content>()), live_(live) {}

    World& world() override { return world_; }

    void resolveLater(std::string path, std::function<Status(Entity&)> apply) override {
        // The frame is popped and reading_ cleared long before the reference is resolved, so what
        // the lookup and its error message need is copied now. f.base is already set for a prefab
        // because an entity is noted before its fields are read.
        const Frame& f = frames_.back();
        pending_.push_back({f.base, f.isPrefab, std::move(path), readingWhere(), f.context, reading_.component,
                            std::string(reading_.field), std::move(apply)});
    }
    void enterElement(std::size_t index) override { subscripts_.push_back(index); }
    void leaveElement() override { subscripts_.pop_back(); }
    // Follows the file being read: values inside a prefab use that file's store, while an
    // instance's own keys and overrides, read after the prefab's frame is popped, use the store of
    // the file that wrote them.
    SharedDecodes* sharedDecodes() override { return frames_.back().decodes; }

    Status loadScene(const Json& doc, std::string file, SharedDecodes* decodes) {
        // The frame has to be there before the first check, because failFile takes the file name
        // from the top frame.
        frames_.push_back({std::move(file), "", "", nullptr, false, decodes});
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

    // Contrary to a nested instance, the outermost prefab has no surrounding file, so errors about
    // its path or its loading are returned without a file prefix and its context is empty.
    Result<Entity*> loadPrefab(std::string_view written, Transform* parent) {
        Result<std::string> key = contentPath(written);
        if (!key) return key.status();
        Result<const ContentCache::File*> file = content_.prefab(*key);
        if (!file) return file.status();
        Entity* root = nullptr;
        if (Status s = buildPrefabTree(*key, **file, parent, 1, "", root); !s) return s;
        // The prefab's frame is gone by now; the queued references carry their own base and
        // message text.
        if (Status s = resolveAll(); !s) return s;
        return root;
    }

private:
    struct Frame {
        std::string file;       // as named in messages
        std::string prefabKey;  // the prefab's content path; empty for a scene file
        std::string context;    // where this prefab was instanced, appended to messages
        // Null until the first entity of the prefab is made; stays null for a scene file.
        Entity* base = nullptr; // the instance root relative paths start from
        bool isPrefab = false;
        SharedDecodes* decodes = nullptr;  // of the file, when it is kept parsed
    };
    struct Pending {
        Entity* base;
        bool inPrefab;
        std::string path;
        std::string where;
        std::string context;
        // Together with `field` this identifies who asked for the reference, so that an override
        // can withdraw the request.
        const Component* component;
        std::string field;
        std::function<Status(Entity&)> apply;
    };
    // The field being read, for the messages of references it registers (views: what
    // they name outlives the read).
    struct Reading {
        const Component* component = nullptr;
        std::string_view field;
        std::string_view type;
        std::string_view entityPath;
    };

    // ---- messages ----

    Status failFile(const std::string& detail) const {
        // Both failure helpers need an open frame. The context comes last, so a message reads from
        // the faulty place outwards to the files that instanced it.
        const Frame& f = frames_.back();
        return Status::error(f.file + ": " + detail + f.context);
    }
    Status fail(std::string_view entityPath, const std::string& detail) const {
        const Frame& f = frames_.back();
        return Status::error(f.file + ": entity \"" + std::string(entityPath) + "\": " + detail + f.context);
    }
    std::string readingWhere() const {
        std::string label(reading_.field);
        // Open element indices are listed outermost first, so field "points" with indices 2 and 0
        // is shown as "points[2][0]". The text ends in ": " because resolveAll appends the
        // reference's own error to it.
        for (std::size_t i : subscripts_) label += "[" + std::to_string(i) + "]";
        return frames_.back().file + ": entity \"" + std::string(reading_.entityPath) + "\": field \"" + label +
               "\" of " + std::string(reading_.type) + ": ";
    }

    // Where the load stands when it makes one entity too many: the prefab files that
    // instance each other, outermost first.
    std::string tooMany() const {
        std::string chain;
        for (const Frame& f : frames_)
            if (f.isPrefab) chain += (chain.empty() ? "" : " -> ") + f.prefabKey;
        return "this load makes more than " + std::to_string(content_.entityLimit()) +
               " entities, the most one load may make" +
               (chain.empty() ? std::string() : "; the prefab chain at that point: " + chain);
    }

    // ---- entities ----

    void noteCreated(Entity& e, Transform* parent) {
        // Only parentless entities are listed, so a prefab loaded under an existing parent adds
        // none, and "/" paths in it are then looked up among the live entities.
        if (!parent) roots_.push_back(&e);
        // the first entity made for a prefab is its root (also for a prefab whose root is
        // itself an instance of another)
        for (auto it = frames_.rbegin(); it != frames_.rend() && it->isPrefab && !it->base; ++it) it->base = &e;
    }

    // Builds one entity and, by recursion, all below it. The node's shape, name and keys are
    // checked before the entity is created; `out` is set only on success. `index` is used just to
    // label an entity that has no usable name, as in "Arena/[2]".
    Status buildEntity(const Json& node, Transform* parent, const std::string& parentPath, std::size_t index,
                       int depth, Entity*& out) {
        auto unnamed = [&] { return join(parentPath, "[" + std::to_string(index) + "]"); };
        if (!node.is_object()) return fail(unnamed(), codec::expected("an entity (a JSON object)", node).message());
        // The depth is carried on into prefab files, so the limit holds for the combined tree and
        // not for each file by itself.
        if (depth > kMaxEntityDepth)
            return fail(unnamed(), "entities nested deeper than " + std::to_string(kMaxEntityDepth) + " levels");
        // This comes before the name check because an instance may leave its name out and keep
        // that of the prefab's root.
        if (member(node, "prefab")) return buildInstance(node, parent, parentPath, index, depth, out);

        const Json* name = member(node, "name");
        if (!name) return fail(unnamed(), "missing required \"name\"");
        if (Status s = checkName(*name); !s) return fail(unnamed(), "field \"name\": " + s.message());
        std::string path = join(parentPath, name->get<std::string>());
        for (auto& [key, value] : node.items())
            if (!kEntityKeys.contains(key)) return fail(path, "unknown key \"" + key + "\"");

        // Counted before creation: with a limit of 3 the fourth entity raises the count to 4 and
        // is refused, leaving three. An instance isn't counted separately, since its root passes
        // through here when the prefab's tree is built.
        if (++made_ > content_.entityLimit()) return fail(path, tooMany());
        Entity& e = world_.createEntity(name->get<std::string>(), parent);
        // Must come before any field is read: references in this entity's components copy the
        // frame's base, which this call sets for a prefab's root.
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
        // With a '/' in its name an entity could not be reached, as matchPath would split the name
        // in two.
        if (s.find('/') != std::string::npos) return Status::error("an entity name cannot contain '/' (paths use it)");
        return {};
    }

    // One optional key of an entity, read with the field codec of its type.
    template <class V, class Apply>
    Status applyKey(const Json& node, const char* key, const std::string& path, Apply apply) {
        // An absent key leaves the entity as it is. For a prefab instance that means the value
        // from the prefab stays in force.
        const Json* j = member(node, key);
        if (!j) return {};
        V value{};
        // Decodes into a temporary, so the entity is changed only by a value that was read without
        // error.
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
        // Each step runs only if those before it succeeded, so the first error is the one
        // reported. The range is checked here because the codec only ensures an int; 31 passes and
        // 32 is refused.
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
            // A type may be registered and still have no factory, in which case a file cannot ask
            // for it.
            if (!info->create)
                return fail(path, which + "component type \"" + typeName + "\" cannot be made from a file");
            for (auto& [key, value] : cj.items())
                if (!kComponentKeys.contains(key))
                    return fail(path, which + "unknown key \"" + key + "\" of " + typeName);

            std::unique_ptr<Component> owned = info->create();
            // The reference is taken before ownership moves to the entity, as `owned` is null
            // afterwards. Attaching comes before the fields are read, so the codecs work on a
            // component that already belongs to its entity.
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
                    if (Status s = readField(c, *info, key, value, path, false); !s) return s;
            }
        }
        return {};
    }

    // `again`: an override, of a component whose fields were read before.
    Status readField(Component& c, const TypeInfo& info, const std::string& name, const Json& value,
                     const std::string& path, bool again) {
        // An unknown name is an error that lists the fields the type does have, so a misspelt
        // field cannot pass unnoticed.
        const FieldInfo* f = info.field(name);
        if (!f) {
            std::string known;
            for (const FieldInfo& k : info.fields) known += (known.empty() ? "" : ", ") + k.name;
            return fail(path, "unknown field \"" + name + "\" of " + info.name +
                                  (known.empty() ? " (it has no fields)" : " (its fields: " + known + ")"));
        }
        // a value read again (an override) replaces what the prefab asked for, references too
        if (again) std::erase_if(pending_, [&](const Pending& p) { return p.component == &c && p.field == name; });
        // Set just around the read, because resolveLater takes the component, field and entity
        // path from here. The views point at the caller's strings, so they are cleared before
        // those can go away.
        reading_ = {&c, name, info.name, path};
        Status s = f->read(c, value, *this);
        reading_ = {};
        // Starts the next field with no indices, even if a read stopped between enterElement and
        // leaveElement.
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
        // The dereference relies on buildEntity, which comes here only for a node that has
        // "prefab".
        const Json& prefab = *member(node, "prefab");
        if (!prefab.is_string())
            return fail(name ? join(parentPath, name->get<std::string>()) : unnamed,
                        "field \"prefab\": " + codec::expected("a prefab path (a string)", prefab).message());
        // The root doesn't exist yet, so messages up to the build use the name it is expected to
        // get.
        std::string written = join(parentPath, name ? name->get<std::string>() : rootName(prefab.get<std::string>(), unnamed));
        for (auto& [key, value] : node.items())
            if (!kInstanceKeys.contains(key)) return fail(written, "unknown key \"" + key + "\" of a prefab instance");

        Result<std::string> key = contentPath(prefab.get<std::string>());
        if (!key) return fail(written, "field \"prefab\": " + key.error());
        // Tested before the nesting limit, so a prefab that contains itself is reported as a cycle
        // with its chain and not as too deep.
        if (Status s = checkCycle(*key); !s) return fail(written, "field \"prefab\": " + s.message());
        // Counts open files before the new one is pushed: 64 may still open another, so 64 files
        // can be nested below the outermost one.
        if (frames_.size() > kMaxPrefabNesting)
            return fail(written, "prefab instances nested deeper than " + std::to_string(kMaxPrefabNesting) + " files");
        Result<const ContentCache::File*> file = content_.prefab(*key);
        if (!file) return fail(written, "field \"prefab\": " + file.error());

        // Must be put together while the instancing file is still the top frame. Adding that
        // frame's context makes the trail grow by one instance per level, innermost first.
        std::string context = " (in the prefab instance \"" + written + "\" of " + frames_.back().file + ")" +
                              frames_.back().context;
        Entity* root = nullptr;
        // After this call the instancing file is the top frame again. References in the overrides
        // below therefore start from that file's base, not from the root of the prefab they
        // change.
        if (Status s = buildPrefabTree(*key, **file, parent, depth, context, root); !s) return s;

        // the instance's own keys, in the file that instances it
        if (name) root->setName(name->get<std::string>());
        // Reads the name back from the entity, which covers an instance that gave none and kept
        // the prefab's.
        std::string path = join(parentPath, root->name());
        if (Status s = applyEntityKeys(node, *root, path); !s) return s;
        if (Status s = applyOverrides(node, *root, path); !s) return s;
        out = root;
        return {};
    }

    // The name an unnamed instance will have, for messages written while it is built.
    std::string rootName(const std::string& written, const std::string& fallback) {
        std::string path = written;
        // Follows roots that are themselves unnamed instances: if A's root instances B and B's
        // root is named "Door", the answer is "Door". The hop limit ends the walk when prefabs
        // instance each other in a ring.
        for (std::size_t hops = 0; hops < kMaxPrefabNesting; ++hops) {
            Result<std::string> key = contentPath(path);
            Result<const ContentCache::File*> file =
                key ? content_.prefab(*key) : Result<const ContentCache::File*>(key.status());
            const Json* tree = file && (*file)->doc.is_object() ? member((*file)->doc, "prefab") : nullptr;
            // Bad paths and files only end the search here; the build that follows reports them
            // properly.
            if (!tree || !tree->is_object()) break;
            const Json* name = member(*tree, "name");
            if (name && name->is_string()) return name->get<std::string>();
            const Json* inner = member(*tree, "prefab");
            if (!inner || !inner->is_string()) break;
            path = inner->get<std::string>();
        }
        // Keeps the last part of the fallback, as the caller joins the parent path on again:
        // "Arena/[2]" gives "[2]". Without a slash, npos + 1 wraps to 0 and the whole string is
        // kept.
        return fallback.substr(fallback.rfind('/') + 1);
    }

    Status checkCycle(const std::string& key) const {
        // Only files still open are compared, so two instances of one prefab side by side are
        // fine. A scene's empty key cannot match, as contentPath refuses an empty path.
        auto it = std::find_if(frames_.begin(), frames_.end(), [&](const Frame& f) { return f.prefabKey == key; });
        if (it == frames_.end()) return {};
        std::string chain;
        // Starts at the repeated file, not at the outermost: with a, b and c open and c instancing
        // b, the message shows "b -> c -> b".
        for (; it != frames_.end(); ++it) chain += it->prefabKey + " -> ";
        return Status::error("prefab cycle: " + chain + key);
    }

    Status buildPrefabTree(const std::string& key, const ContentCache::File& file, Transform* parent, int depth,
                           std::string context, Entity*& root) {
        // The frame is pushed before the checks so their messages name the prefab file, and popped
        // on success and failure alike.
        frames_.push_back({content_.locate(key).generic_string(), key, std::move(context), nullptr, true,
                           &file.decodes});
        const Json& doc = file.doc;
        Status s;
        // Exactly one top-level key is accepted, so extra keys beside "prefab" are refused as
        // well.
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
            // The tree is already complete, so the path may also reach into prefabs nested inside
            // this one.
            Result<Entity*> target = findBelow(root, childPath);
            if (!target) return fail(path, "override \"" + childPath + "\": " + target.error() + " inside the prefab");
            std::string targetPath = *target == &root ? path : join(path, childPath);
            if (!byType.is_object())
                return fail(targetPath, "override: " + codec::expected("{\"<ComponentType>\": {...}}", byType).message());
            for (auto& [typeName, fields] : byType.items()) {
                const TypeInfo* info = world_.types().find(typeName);
                if (!info) return fail(targetPath, "override: unknown component type \"" + typeName + "\"");
                std::vector<Component*> matches;
                // Compares the exact dynamic type, so an override naming a base type doesn't match
                // a component of a derived type.
                for (auto& c : (*target)->components())
                    if (std::type_index(typeid(*c)) == info->type) matches.push_back(c.get());
                if (matches.empty()) return fail(targetPath, "override: the entity has no " + typeName + " component");
                if (matches.size() > 1)
                    return fail(targetPath, "override: the entity has " + std::to_string(matches.size()) + " " +
                                                typeName + " components and an override cannot tell them apart");
                if (!fields.is_object())
                    return fail(targetPath, "override of " + typeName + ": " +
                                                codec::expected("{\"<field>\": value}", fields).message());
                // Passing true makes readField drop the references the prefab queued for that
                // field before the new value is read; otherwise both would be applied.
                for (auto& [fieldName, value] : fields.items())
                    if (Status s = readField(*matches.front(), *info, fieldName, value, targetPath, true); !s)
                        return s;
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
            // Live entities are tried only when this load has no match at all. A malformed or
            // ambiguous path is reported here and doesn't fall through to them.
            if (!mine || !mine->empty()) return pickOne(std::move(mine));
            std::vector<Entity*> live;
            // With Live::Persistent, entities that are not kept across loads are left out, so a
            // new scene cannot get a reference to one that is about to go.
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
            // The location and context were saved when the reference was queued, since the frame
            // it came from may be closed by now.
            if (!s) return Status::error(p.where + "reference \"" + p.path + "\": " + s.message() + p.context);
        }
        pending_.clear();
        return {};
    }

    World& world_;
    Content& content_;
    Live live_;
    // Innermost file last. Its order gives the cycle check and the entity limit message their
    // prefab chains.
    std::vector<Frame> frames_;
    std::vector<Entity*> roots_;
    std::vector<Pending> pending_;
    Reading reading_;
    std::vector<std::size_t> subscripts_;
    std::size_t made_ = 0;  // entities made by this load
};

}  // namespace

Status buildScene(World& world, const Json& doc, std::string file, Live live, SharedDecodes* decodes) {
    // A fresh loader per call keeps the counts, roots and queued references of one load out of the
    // next.
    SceneLoader loader(world, live);
    return loader.loadScene(doc, std::move(file), decodes);
}

Result<Entity*> buildPrefab(World& world, std::string_view prefabPath, Transform* parent, Live live) {
    SceneLoader loader(world, live);
    return loader.loadPrefab(prefabPath, parent);
}

} // namespace sk::scene_loading
