/*
 * Reads JSON scenes and prefabs into a world, and turns live entities back into JSON. Text goes
 * through parseContentJson, which checks nesting and duplicate keys during the parse; the document
 * then goes to scene_loading, which makes the entities. The loaders do this inside inBuild, so an
 * error abandons a build they opened themselves. ContentCache shares parsed files between worlds
 * and locks its maps, while each Content holds on to the prefabs its own world has used. Errors
 * travel up as Status or Result, and JSON parse exceptions are turned into them in
 * parseContentJson.
 */
#include "platform/core/scene_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <utility>
#include <variant>
#include <vector>

#include "platform/core/scene_loader.h"

namespace sk {

namespace fs = std::filesystem;
using scene_loading::Live;

namespace {

Result<std::string> readFile(const fs::path& file) {
    std::error_code ec;
    // With an error_code this does not throw; a directory is refused here just like a missing
    // file.
    if (!fs::is_regular_file(file, ec)) return Status::error(file.generic_string() + ": no such file");
    std::ifstream in(file, std::ios::binary);
    if (!in) return Status::error(file.generic_string() + ": cannot be opened");
    std::ostringstream text;
    // An empty file sets failbit on text, not on in, so it comes back as an empty string and the
    // parser reports it.
    text << in.rdbuf();
    if (in.bad()) return Status::error(file.generic_string() + ": cannot be read");
    return text.str();
}

// ---- text to JSON ------------------------------------------------------------------------

// The parser reads the text one character at a time through this iterator, which keeps
// where it has read to, so the parser callback can say where in the file it is.
class TrackedChar {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    TrackedChar() = default;
    TrackedChar(const char* at, const char** readTo) : at_(at), readTo_(readTo) {}
    reference operator*() const { return *at_; }
    // Leaves readTo_ one past the last character read. Copies of an iterator share the same
    // readTo_, so the caller's pointer follows the parse whichever copy the parser advances.
    TrackedChar& operator++() {
        *readTo_ = ++at_;
        return *this;
    }
    TrackedChar operator++(int) {
        TrackedChar before = *this;
        ++*this;
        return before;
    }
    bool operator==(const TrackedChar& other) const { return at_ == other.at_; }

private:
    const char* at_ = nullptr;
    const char** readTo_ = nullptr;
};

std::string lineAndColumn(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    std::string_view before = text.substr(0, offset);
    std::size_t lineStart = before.rfind('\n');
    lineStart = lineStart == std::string_view::npos ? 0 : lineStart + 1;
    auto line = 1 + std::count(before.begin(), before.end(), '\n');
    return "line " + std::to_string(line) + ", column " + std::to_string(offset - lineStart + 1);
}

struct NestedTooDeep {
    std::size_t offset;  // of the bracket one level too deep
};

// The keys and indices from the top of a file to a value in it.
using JsonWay = std::vector<std::variant<std::string, std::size_t>>;

struct DuplicateKey {
    std::string key;
    JsonWay way;  // to the object that holds the key twice
    std::size_t offset;  // of the second one's opening quote
};

// The parser callback: refuses nesting deeper than kMaxJsonDepth before the parser goes
// there (it stops the parse), and keeps the first key an object holds twice, which the
// parser would silently drop in favour of the last one.
class ContentChecks {
public:
    explicit ContentChecks(const char*& readTo) : begin_(readTo), readTo_(readTo) {}

    bool operator()(int depth, Json::parse_event_t event, Json& parsed) {
        using Event = Json::parse_event_t;
        switch (event) {
        case Event::object_start:
        case Event::array_start:
            // depth is 0 at the outermost bracket, so depth + 1 is the level being opened: with
            // the limit of 256, depth 255 passes and 256 throws. The bracket is the last character
            // read, hence read() - 1.
            if (depth + 1 > kMaxJsonDepth) throw NestedTooDeep{read() - 1};
            // Must come before the push, so that the new object or array counts as an element of
            // its parent and not of itself.
            countElement();
            levels_.push_back({event == Event::object_start, {}, {}, 0});
            break;
        case Event::object_end:
        case Event::array_end:
            if (!levels_.empty()) levels_.pop_back();
            break;
        case Event::key: keyRead(parsed.get_ref<const std::string&>()); break;
        // Scalars arrive here; objects and arrays were already counted at their start event.
        case Event::value: countElement(); break;
        }
        return true;
    }

    const std::optional<DuplicateKey>& duplicate() const { return duplicate_; }

private:
    // One open bracket. The stack, outermost first, spells the way to the value being read: key
    // for an object, elements - 1 for an array.
    struct Level {
        bool object;
        std::set<std::string, std::less<>> keys;
        std::string key;         // the member being read, in an object
        std::size_t elements;    // read so far, in an array
    };

    std::size_t read() const { return static_cast<std::size_t>(readTo_ - begin_); }

    void countElement() {
        if (!levels_.empty() && !levels_.back().object) ++levels_.back().elements;
    }

    void keyRead(const std::string& key) {
        if (levels_.empty()) return;
        Level& object = levels_.back();
        object.key = key;
        // The key is inserted whether or not a duplicate is already known, but only the first
        // duplicate in the file is reported.
        if (object.keys.insert(key).second || duplicate_) return;
        JsonWay way;
        // The innermost level is left out, because the way leads to the object and not to its key.
        // In {"entities": [{"name": "A", "name": "B"}]} the second name gives the way "entities",
        // 0: the array has counted one element, so the index is 1 - 1.
        for (std::size_t i = 0; i + 1 < levels_.size(); ++i) {
            if (levels_[i].object) way.emplace_back(levels_[i].key);
            else way.emplace_back(levels_[i].elements - 1);
        }
        duplicate_ = DuplicateKey{key, std::move(way), openingQuote()};
    }

    // The key's closing quote is the last character read.
    std::size_t openingQuote() const {
        // Starts just before the closing quote, which for an empty key is already the opening one.
        std::size_t at = read() >= 2 ? read() - 2 : 0;
        for (; at > 0; --at) {
            if (begin_[at] != '"') continue;
            std::size_t slashes = 0;
            while (slashes < at && begin_[at - 1 - slashes] == '\\') ++slashes;
            // A quote after an odd number of backslashes is escaped and belongs to the key. In
            // "a\"b" the search passes over the inner quote, which has one backslash before it,
            // and stops at the first, which has none.
            if (slashes % 2 == 0) break;
        }
        return at;
    }

    const char* begin_;
    const char*& readTo_;
    std::vector<Level> levels_;
    std::optional<DuplicateKey> duplicate_;
};

// Follows one token of a way. A null node, a wrong kind of value, a missing key or an index out of
// range all give null, so calls can be chained without checks between them.
const Json* step(const Json* node, const std::variant<std::string, std::size_t>& token) {
    if (!node) return nullptr;
    if (const auto* key = std::get_if<std::string>(&token)) {
        if (!node->is_object()) return nullptr;
        auto it = node->find(*key);
        return it == node->end() ? nullptr : &*it;
    }
    std::size_t index = std::get<std::size_t>(token);
    return node->is_array() && index < node->size() ? &(*node)[index] : nullptr;
}

// How many tokens of the way lead through entities: "entities"/"prefab" at the top, then
// "children" of each, and the entity path they make.
std::pair<std::size_t, std::string> entityPart(const Json& doc, const JsonWay& way) {
    auto named = [](const Json* entity, std::string fallback) {
        auto it = entity->find("name");
        return it != entity->end() && it->is_string() ? it->get<std::string>() : fallback;
    };
    auto keyAt = [&](std::size_t i) { return i < way.size() ? std::get_if<std::string>(&way[i]) : nullptr; };
    auto indexAt = [&](std::size_t i) { return i < way.size() ? std::get_if<std::size_t>(&way[i]) : nullptr; };

    // Example: for the way "entities", 0, "children", 2, "components", 1, where the first entity
    // is named Door and its child has no name, the result is 4 tokens and the path Door/[2]. The
    // document holds only the last of two equal keys, so the way may lead to something that is no
    // longer there; the path then ends at the last entity found.
    const Json* node = &doc;
    std::string path;
    std::size_t used = 0;
    if (const std::string* top = keyAt(0); top && *top == "prefab") {
        node = step(node, way[0]);
        if (!node || !node->is_object()) return {0, {}};
        path = named(node, "[0]");
        used = 1;
    }
    while (true) {
        const std::string* list = keyAt(used);
        const std::size_t* index = indexAt(used + 1);
        // Only the first list may be "entities". After a prefab root, used is already 1, so its
        // first list must be "children".
        if (!list || !index || *list != (used == 0 ? "entities" : "children")) break;
        const Json* entity = step(step(node, way[used]), way[used + 1]);
        if (!entity || !entity->is_object()) break;
        std::string name = named(entity, "[" + std::to_string(*index) + "]");
        path = path.empty() ? name : path + "/" + name;
        node = entity;
        used += 2;
    }
    return {used, path};
}

std::string whereInFile(const Json& doc, const JsonWay& way) {
    std::string path = entityPart(doc, way).second;
    return path.empty() ? std::string() : "entity \"" + path + "\": ";
}

// " in components[0].fields", after the entity.
std::string restOfTheWay(const Json& doc, const JsonWay& way) {
    std::string rest;
    // Starts at the first token entityPart did not use, so the entity path and this text together
    // cover the way without overlap.
    for (std::size_t i = entityPart(doc, way).first; i < way.size(); ++i) {
        if (const auto* key = std::get_if<std::string>(&way[i])) rest += (rest.empty() ? "" : ".") + *key;
        else rest += "[" + std::to_string(std::get<std::size_t>(way[i])) + "]";
    }
    return rest.empty() ? rest : " in " + rest;
}

// Runs fn in the open build (whose owner abandons it on error), or in one of its own that
// it commits or abandons.
template <class F>
auto inBuild(World& world, F fn) -> decltype(fn(Live::All)) {
    // In a build opened by SceneManager::load the active scene still exists but is destroyed
    // before the commit, so fn must not treat it as lasting; it gets Live::Persistent instead of
    // Live::All.
    if (world.building()) return fn(Live::Persistent);
    world.beginBuild(world.activeSceneId());
    auto result = fn(Live::All);
    std::unique_ptr<World::Build> build = world.endBuild();
    // fn may return a Status or a Result; both test true on success. The commit happens before the
    // caller gets the result.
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
    // Call after the field's read has returned. Stops at the first reference that fails, with
    // those before it already applied; writeField undoes them by writing the old value back.
    Status resolve() {
        std::vector<Transform*> roots = scene_loading::transformsOf(world_.rootEntities());
        for (auto& [path, apply] : pending_) {
            std::string_view p = path;
            // One leading slash is optional, so /A/B and A/B name the same entity. A lone slash
            // becomes empty and is refused like an empty path.
            if (p.starts_with('/')) p.remove_prefix(1);
            Result<Entity*> e = p.empty() ? Result<Entity*>(Status::error("an empty path names no entity"))
                                          : scene_loading::pickOne(scene_loading::matchPath(roots, p));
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
    // The entries are keyed by the path as asked for, which may mean another file under the new
    // root.
    prefabs_.clear();
}

fs::path Content::locate(const fs::path& path) const { return path.is_absolute() ? path : root_ / path; }

// A link inside the content folder may lead anywhere; what it leads to must still be inside.
Status Content::staysInside(const fs::path& file) const {
    std::error_code ec;
    // Resolves links and dot-dot parts, so the comparison below works on the real location.
    fs::path real = fs::canonical(file, ec);
    if (ec) return {};  // nothing there: reading it says so
    fs::path root = fs::canonical(root_, ec);
    if (ec) root = fs::absolute(root_, ec).lexically_normal();
    // Compares whole path parts, not characters: with the root /data/content, the file
    // /data/content2/a.json differs at the last part of the root and is refused, though its text
    // begins the same way.
    auto [rootEnd, fileEnd] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
    if (rootEnd == root.end()) return {};
    return Status::error(file.generic_string() + ": leads outside the content root " + root.generic_string() +
                         " (to " + real.generic_string() + ")");
}

Result<const ContentCache::File*> Content::prefab(std::string_view path) {
    // Once a prefab is found, this world does not read its file again until setRoot, shareCache or
    // clearCache empties the map. The returned pointer is owned by the map entry, so those calls
    // can end its life. Failures are not stored, and the next call tries again.
    if (auto it = prefabs_.find(path); it != prefabs_.end()) return it->second.get();
    fs::path file = locate(fs::path(path));
    if (Status inside = staysInside(file); !inside) return inside;
    Result<std::shared_ptr<ContentCache::File>> parsed = cache_->parsed(file, file.generic_string());
    if (!parsed) return parsed.status();
    return prefabs_.emplace(std::string(path), std::move(*parsed)).first->second.get();
}

// ---- the content cache ---------------------------------------------------------------------

Result<std::shared_ptr<ContentCache::File>> ContentCache::parsed(const fs::path& file, std::string_view name) {
    // The file is read on each call, and the stored parse is used only if the text is identical.
    // This catches a change that leaves size and time alone.
    Result<std::string> text = readFile(file);
    if (!text) return text.status();
    const std::string key = file.generic_string();
    {
        std::lock_guard lock(mutex_);
        if (auto it = files_.find(key); it != files_.end() && it->second->text == *text) return it->second;
    }
    // Parsed without the lock, so other threads can use the cache meanwhile. Two threads may parse
    // the same file at once; the later one replaces the entry, and both hold a valid File.
    Result<Json> doc = parseContentJson(*text, name);
    if (!doc) return doc.status();
    auto made = std::make_shared<File>();
    made->text = std::move(*text);
    made->doc = std::move(*doc);
    std::lock_guard lock(mutex_);
    // A changed file gets a new File with empty decodes, so values decoded from the old text are
    // not mixed with the new. Holders of the old one keep it alive through their shared_ptr.
    files_[key] = made;
    return made;
}

ContentCache::Stamp ContentCache::stampOf(const fs::path& file) {
    struct stat st {};
    // The default stamp has known false, which fromFile does not accept as a match, so the value
    // is made again.
    if (::stat(file.c_str(), &st) != 0) return {};
    return {true, static_cast<std::uintmax_t>(st.st_size),
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

Result<Json> parseContentJson(std::string_view text, std::string_view name) {
    const char* readTo = text.data();
    // Takes the start of the text from readTo, so it must be made before the parser moves that
    // pointer.
    ContentChecks checks(readTo);
    Json doc;
    try {
        // std::ref keeps the parser from working on a copy of checks, whose duplicate would be
        // lost to the code below.
        doc = Json::parse(TrackedChar(text.data(), &readTo), TrackedChar(text.data() + text.size(), &readTo),
                          std::ref(checks));
    } catch (const NestedTooDeep& deep) {
        return Status::error(std::string(name) + ": nested deeper than " + std::to_string(kMaxJsonDepth) +
                             " levels at " + lineAndColumn(text, deep.offset));
    } catch (const Json::exception& e) {  // syntax errors, and numbers too large for a double
        std::string what = e.what();
        // Drops the library's bracketed exception id from the front of the message and keeps the
        // rest.
        std::size_t cut = what.find("] ");
        return Status::error(std::string(name) + ": " + (cut == std::string::npos ? what : what.substr(cut + 2)));
    }
    // Checked only after the parse, because the message takes entity names from the finished
    // document. A syntax error anywhere in the file is therefore reported first.
    if (const auto& twice = checks.duplicate())
        return Status::error(std::string(name) + ": " + whereInFile(doc, twice->way) + "duplicate key \"" + twice->key +
                             "\"" + restOfTheWay(doc, twice->way) + " at " + lineAndColumn(text, twice->offset));
    return doc;
}

// ---- scenes and prefabs --------------------------------------------------------------------

Status loadSceneText(World& world, std::string_view json, std::string_view nameForMessages) {
    return inBuild(world, [&](Live live) {
        Result<Json> doc = parseContentJson(json, nameForMessages);
        if (!doc) return doc.status();
        // Text has no cache entry, so there are no shared decodes to pass.
        return scene_loading::buildScene(world, *doc, std::string(nameForMessages), live, nullptr);
    });
}

Status loadSceneFile(World& world, const fs::path& file) {
    Content& content = world.service<Content>();
    fs::path located = content.locate(file);
    const std::string name = located.generic_string();
    return inBuild(world, [&](Live live) {
        // the cache keeps the parsed file alive for as long as the build reads it
        Result<std::shared_ptr<ContentCache::File>> parsed = content.cache().parsed(located, name);
        if (!parsed) return parsed.status();
        return scene_loading::buildScene(world, (*parsed)->doc, name, live, &(*parsed)->decodes);
    });
}

SceneDef sceneFromFile(std::string name, fs::path file) {
    // Only the path is stored. It is resolved and read at each load, so the content root in force
    // at that time applies.
    return {std::move(name), [file = std::move(file)](World& world) { return loadSceneFile(world, file); }};
}

Result<Entity*> instantiatePrefab(World& world, std::string_view prefabPath, Transform* parent, vec3 position,
                                  quat rotation) {
    Result<Entity*> made = inBuild(world, [&](Live live) -> Result<Entity*> {
        Result<Entity*> root = scene_loading::buildPrefab(world, prefabPath, parent, live);
        // Placed before inBuild commits, so when this call opened the build, the components get
        // their first calls with the instance already in position.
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
            // Without a type entry there is no field table to write from, so only the type's short
            // name is given, marked as not registered.
            components.push_back({{"type", codec::shortName(typeid(*c))}, {"registered", false}});
            continue;
        }
        Json fields = Json::object();
        for (const FieldInfo& f : info->fields) fields[f.name] = f.write(*c);
        components.push_back({{"type", info->name}, {"enabled", c->enabled()}, {"fields", std::move(fields)}});
    }
    // Empty lists are left out, so a bare entity has neither a components nor a children key.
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
    // Taken before anything is written, since a read or a later reference may fail after the
    // component has changed.
    Json before = f->write(component);
    auto apply = [&](const Json& j) {
        // A new context for each call, so restoring the old value does not resolve references
        // queued by the rejected one.
        LiveContext ctx(world);
        Status s = f->read(component, j, ctx);
        return s ? ctx.resolve() : s;
    };
    if (Status s = apply(value); !s) {
        apply(before);  // a rejected value leaves the field as it was
        return Status::error(scene_loading::fieldMessage(fieldName, info->name, s.message()));
    }
    return {};
}

}  // namespace sk
