#pragma once
// The loader behind scene_file.h: builds a scene file or a prefab, with every prefab file
// they instance, into the world's open build, then resolves the references once all of it
// exists. Errors name the file, the entity path and the field.

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/field_codecs.h"
#include "platform/core/status.h"
#include "platform/core/world.h"

namespace sk::scene_loading {

// Which live entities a "/" path may name when the file has none there: during a scene
// load the old scene is about to go, so only those kept across loads.
enum class Live { Persistent, All };

// `decodes`: where values decoded from the file may be kept (a file kept parsed), or null.
Status buildScene(World& world, const Json& doc, std::string file, Live live, SharedDecodes* decodes);
Result<Entity*> buildPrefab(World& world, std::string_view prefabPath, Transform* parent, Live live);

// A prefab path as written in a data file, made a content path: relative, inside the root,
// no NUL. Errors say what is wrong with it.
Result<std::string> contentPath(std::string_view written);

// Every transform that `path` names below the given first level; more than one means the
// path is ambiguous.
Result<std::vector<Transform*>> matchPath(std::vector<Transform*> level, std::string_view path);
// The one entity of a match, or why there is not exactly one.
Result<Entity*> pickOne(Result<std::vector<Transform*>> found);
std::vector<Transform*> transformsOf(const std::vector<Entity*>& entities);

// "field "Levels[3]" of GameManager: expected ..." from a codec's "[3]: expected ...".
std::string fieldMessage(std::string_view field, std::string_view type, std::string_view message);

} // namespace sk::scene_loading
