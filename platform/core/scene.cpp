/*
 * Turns load requests into scene changes. loadScene only checks its argument and keeps an index in
 * pending_, a later request replacing an earlier one; applyPendingLoad carries it out, while
 * loadNow goes straight to load and hands errors back. These entry points check the index, since
 * load uses it unchecked. load builds the new scene beside the old one and swaps them only when
 * the build succeeds.
 */
#include "platform/core/scene.h"

#include "platform/core/world.h"

namespace sk {

int SceneManager::indexOf(std::string_view name) const {
    for (std::size_t i = 0; i < scenes_.size(); ++i)
        if (scenes_[i].name == name) return static_cast<int>(i);
    return -1;
}

void SceneManager::loadScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(scenes_.size())) {
        world_.log().error("cannot load scene " + std::to_string(buildIndex) + ": the build list has " +
                           std::to_string(scenes_.size()) + " scenes");
        return;
    }
    pending_ = buildIndex;
}

void SceneManager::loadScene(std::string_view name) {
    int i = indexOf(name);
    if (i < 0) {
        world_.log().error("cannot load scene '" + std::string(name) + "': it is not in the build list");
        return;
    }
    pending_ = i;
}

Status SceneManager::loadNow(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(scenes_.size()))
        return Status::error("no scene at build index " + std::to_string(buildIndex));
    return load(buildIndex);
}

Status SceneManager::loadNow(std::string_view name) {
    int i = indexOf(name);
    if (i < 0) return Status::error("no scene named '" + std::string(name) + "' in the build list");
    return load(i);
}

void SceneManager::applyPendingLoad() {
    if (!pending_) return;
    int index = *pending_;
    // Cleared before the load, so a request made while load runs is kept for the next call.
    pending_.reset();
    if (Status s = load(index); !s) world_.log().error(s.message());
}

Status SceneManager::load(int index) {
    const SceneDef& def = scenes_[static_cast<std::size_t>(index)];
    // A failed build uses up its id too, so two builds do not share one.
    int id = nextSceneId_++;
    world_.beginBuild(id);
    // A scene without a build function counts as built and is empty.
    Status built = def.build ? def.build(world_) : Status();
    std::unique_ptr<World::Build> build = world_.endBuild();
    if (!built) {
        world_.abandon(std::move(build));
        return Status::error("scene '" + def.name + "' not loaded: " + built.message());
    }
    // The new scene is complete; only now does the old one go.
    world_.destroyScene(world_.activeSceneId());
    world_.setActiveSceneId(id);
    activeIndex_ = index;
    activeName_ = def.name;
    ++loads_;
    world_.clock().markSceneLoaded();
    // Last, so code run by the commit already sees the new scene as active.
    world_.commit(std::move(build));
    return Status();
}

} // namespace sk
