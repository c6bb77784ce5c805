#pragma once
// The scene manager: the build list (index to scene) and loads by index or by name,
// applied at the end of the frame that asked for them. A load destroys the entities of
// the active scene (those kept across loads stay), then builds the new one; each of its
// components is created and, when active, enabled before the next one is created. If the
// new scene cannot be built, the error is logged and the old scene stays.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/status.h"

namespace sk {

class World;

struct SceneDef {
    std::string name;
    // Makes the scene's entities in the given world (which is in build mode while it runs).
    std::function<Status(World&)> build;
};

class SceneManager {
public:
    explicit SceneManager(World& world) : world_(world) {}

    void setBuildList(std::vector<SceneDef> scenes) { scenes_ = std::move(scenes); }
    const std::vector<SceneDef>& buildList() const { return scenes_; }
    int indexOf(std::string_view name) const;

    // Requests a load at the end of this frame. Unknown scenes log an error and do nothing.
    void loadScene(int buildIndex);
    void loadScene(std::string_view name);
    bool loadPending() const { return pending_.has_value(); }

    // Loads at once (for booting a world, and tests).
    Status loadNow(int buildIndex);
    Status loadNow(std::string_view name);

    int activeIndex() const { return activeIndex_; }
    const std::string& activeName() const { return activeName_; }
    int loadCount() const { return loads_; }

    // Step 7 of a frame.
    void applyPendingLoad();

private:
    Status load(int buildIndex);

    World& world_;
    std::vector<SceneDef> scenes_;
    std::optional<int> pending_;
    int activeIndex_ = -1;
    std::string activeName_;
    int nextSceneId_ = 1;
    int loads_ = 0;
};

} // namespace sk
