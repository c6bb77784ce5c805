#pragma once
// Scene and prefab files (JSON, described in docs/scenes.md), read into the world through
// the component types' field tables.
//
// A scene file is built into the world's open build: its components get no calls until
// the build is committed, and a broken file returns an error naming the file, the entity
// path and the field, so the caller abandons the build and nothing of it is kept. Called
// with no build open, the loaders open one of their own and commit or abandon it.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeinfo>

#include "platform/core/field_codecs.h"
#include "platform/core/math.h"
#include "platform/core/scene.h"
#include "platform/core/status.h"
#include "platform/core/world.h"

namespace sk {

// Nesting deeper than this in a file is refused before anything recurses into it.
inline constexpr int kMaxJsonDepth = 256;
// Entities nested deeper than this (counting through prefab instances) are refused.
inline constexpr int kMaxEntityDepth = 128;
// The largest shipped scene makes under 3,000 entities.
inline constexpr std::size_t kDefaultEntityLimit = 100'000;

// The content files a program has read, kept for every world that shares the cache, so
// that the next world (the next level, a restart) parses none of them again: the text of
// each file with its parsed form and the values decoded once from its nodes. A file is
// read again at its first use in each world and parsed again only when its text changed.
class ContentCache {
public:
    struct File {
        std::string text;
        Json doc;
        mutable SharedDecodes decodes;  // values made once from its nodes (a prefab's state table)
    };
    // The parsed file; errors name it (as `nameForMessages`) and say what is wrong.
    Result<std::shared_ptr<File>> parsed(const std::filesystem::path& file, std::string_view nameForMessages);

    // A value made from a file's contents (a clip's length from its header), made again when
    // the file's size or time of change is not what it was.
    template <class T, class Make>
    Result<std::shared_ptr<const T>> fromFile(const std::filesystem::path& file, Make make) {
        const std::string key = std::string(typeid(T).name()) + '\n' + file.generic_string();
        const Stamp now = stampOf(file);
        {
            std::lock_guard lock(mutex_);
            auto it = made_.find(key);
            if (it != made_.end() && now.known && it->second.stamp == now)
                return std::static_pointer_cast<const T>(it->second.value);
        }
        Result<T> value = make(file);
        if (!value) return value.status();
        auto shared = std::make_shared<const T>(std::move(*value));
        std::lock_guard lock(mutex_);
        made_[key] = {now, shared};
        return shared;
    }

private:
    struct Stamp {
        bool known = false;
        std::uintmax_t size = 0;
        std::int64_t changed = 0;
        bool operator==(const Stamp&) const = default;
    };
    static Stamp stampOf(const std::filesystem::path& file);

    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<File>, std::less<>> files_;
    struct Made {
        Stamp stamp;
        std::shared_ptr<const void> value;
    };
    std::map<std::string, Made, std::less<>> made_;
};

// Where content lives, and the prefab files read so far in this world (parsed once per
// cache: by default the world's own, or one the program shares between its worlds).
class Content : public WorldService {
public:
    explicit Content(World&) : cache_(std::make_shared<ContentCache>()) {}

    const std::filesystem::path& root() const { return root_; }
    void setRoot(std::filesystem::path root);

    // A content path as a file to open: relative paths are under the root.
    std::filesystem::path locate(const std::filesystem::path& path) const;

    // The parsed prefab file (path relative to the root); errors name the file. A file that
    // is, or lies through, a link leading out of the root is refused.
    Result<const ContentCache::File*> prefab(std::string_view path);
    void clearCache() { prefabs_.clear(); }

    ContentCache& cache() { return *cache_; }
    void shareCache(std::shared_ptr<ContentCache> cache) {
        cache_ = std::move(cache);
        prefabs_.clear();
    }

    // Entities one load (a scene file, or one prefab instanced at run time) may make,
    // counting through every prefab it instances: prefabs that instance each other several
    // times over multiply fast.
    std::size_t entityLimit() const { return entityLimit_; }
    void setEntityLimit(std::size_t limit) { entityLimit_ = limit; }

private:
    Status staysInside(const std::filesystem::path& file) const;

    std::filesystem::path root_ = "content";
    std::size_t entityLimit_ = kDefaultEntityLimit;
    std::shared_ptr<ContentCache> cache_;
    std::map<std::string, std::shared_ptr<ContentCache::File>, std::less<>> prefabs_;
};

// Parses JSON text with the depth limit, duplicate-key detection and line/column messages.
Result<Json> parseContentJson(std::string_view text, std::string_view nameForMessages);

// Builds a scene file into the open build (relative paths are under the content root).
Status loadSceneFile(World& world, const std::filesystem::path& file);
Status loadSceneText(World& world, std::string_view json, std::string_view nameForMessages);

// A build-list entry whose scene is the given file.
SceneDef sceneFromFile(std::string name, std::filesystem::path file);

// Makes an instance of a prefab (path relative to the content root) under `parent` at a
// world position and rotation. With no build open, it opens one and commits it, so the
// instance's components are created and enabled at once; errors are logged and nothing
// of the instance is kept. Inside an open build the instance is part of that build.
Result<Entity*> instantiatePrefab(World& world, std::string_view prefabPath, Transform* parent = nullptr,
                                  vec3 position = vec3(0), quat rotation = kIdentity);

// The entity and its descendants in the scene-file form, fields written through the field
// tables (for the inspector; a dump loads back as a scene entity).
Json dumpEntityTree(World& world, const Entity& entity);

// Sets one authored field from JSON; references resolve at once against the live scene.
Status writeField(World& world, Component& component, std::string_view fieldName, const Json& value);

}  // namespace sk
