#pragma once
// The world: one per running game. It owns the clock, the entities, the scene manager,
// the prefs store, the log, the random source, the main-thread executor and the engine
// services (physics, navigation, audio...), and runs one frame per step(dt):
//
//   1. clock            5. routines and delayed calls that are due
//   2. services (physics: trigger enters and leaves)
//   3. before-first-frame calls   6. end-of-frame waits
//   4. executor queue, then per-frame calls in creation order
//   7. deferred destruction, then a requested scene load
//   8. the prefs store commits the frame's writes

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/component.h"
#include "platform/core/entity.h"
#include "platform/core/executor.h"
#include "platform/core/log.h"
#include "platform/core/prefs.h"
#include "platform/core/random.h"
#include "platform/core/routine.h"

namespace sk {

class SceneManager;
class TypeRegistry;
class DebugDraw;
class World;

// An engine service: one per world, created on first use through World::service<T>().
// T must be constructible from World&.
class WorldService {
public:
    virtual ~WorldService() = default;
    virtual void beforeUpdate() {}  // step 2
    virtual void afterUpdate() {}   // after the per-frame calls of step 4
    virtual int order() const { return 0; }  // lower runs first within a step
    // A scene has been unloaded and the next one is not in yet: lists sized for what the
    // scene held give back the room it left (giveBackRoom below).
    virtual void sceneUnloaded() {}
};

// A list back to the room a world that had built only what it holds now would have given
// it (the next power of two, and at least `least`), so a big level's lists do not stay big
// after it.
template <class T>
void giveBackRoom(std::vector<T>& list, std::size_t least = 0) {
    const std::size_t room = std::max(least, list.empty() ? 0 : std::bit_ceil(list.size()));
    if (list.capacity() <= room) return;
    std::vector<T> kept;
    kept.reserve(room);
    for (T& item : list) kept.push_back(std::move(item));
    list.swap(kept);
}

struct WorldOptions {
    std::unique_ptr<PrefsBackend> prefs;  // memory when empty
    std::uint64_t seed = 1;
    bool consoleLog = false;              // also print log lines to stderr
};

class World {
public:
    explicit World(WorldOptions options = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    void step(float dt);

    Clock& clock() { return clock_; }
    const Clock& clock() const { return clock_; }
    Log& log() { return log_; }
    Random& random() { return random_; }
    PrefsStore& prefs() { return *prefs_; }
    MainThreadExecutor& executor() { return executor_; }
    RoutineScheduler& routines() { return routines_; }
    SceneManager& scenes() { return *scenes_; }
    TypeRegistry& types() { return *types_; }

    // Entities. A new entity belongs to the scene being built, or else to the active scene.
    Entity& createEntity(std::string name, Transform* parent = nullptr);
    void destroy(Entity& entity);        // at the end of the frame, with its children
    void destroy(Component& component);  // at the end of the frame
    void keepAcrossLoads(Entity& entity);

    // Lookups see only live entities that are active in the hierarchy unless told otherwise.
    Entity* find(std::string_view name) const;
    Entity* findWithTag(std::string_view tag) const;
    std::vector<Entity*> findAllWithTag(std::string_view tag) const;
    std::size_t countActiveWithTag(std::string_view tag) const;
    // Every entity with the tag in the order they took it, staged, inactive and
    // destroyed-this-frame ones included.
    const std::vector<Entity*>& taggedEntities(std::string_view tag) const;
    template <class T>
    T* findObjectOfType(bool includeInactive = false) const {
        for (Component* c : components_)
            if (c && !c->expired() && (includeInactive || c->entity().activeInHierarchy()) && !c->entity().destroyed())
                if (auto* t = dynamic_cast<T*>(c)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> findObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (Component* c : components_)
            if (c && !c->expired() && (includeInactive || c->entity().activeInHierarchy()) && !c->entity().destroyed())
                if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
        return out;
    }
    const std::vector<std::unique_ptr<Entity>>& entities() const { return entities_; }
    std::vector<Entity*> rootEntities(bool includePersistent = true) const;

    template <class S>
    S& service() {
        auto it = services_.find(typeid(S));
        if (it == services_.end()) {
            auto s = std::make_unique<S>(*this);
            S& ref = *s;
            addService(typeid(S), std::move(s));
            return ref;
        }
        return static_cast<S&>(*it->second);
    }
    template <class S>
    S* findService() const {
        auto it = services_.find(typeid(S));
        return it == services_.end() ? nullptr : static_cast<S*>(it->second.get());
    }

    // Scene building: entities and components made while a build is open get no calls
    // until the build is committed, and vanish without a trace if it is abandoned.
    class Build {
    public:
        std::vector<Entity*> entities;
        std::vector<Component*> components;
        int scene = 0;
    };
    Build& beginBuild(int scene);
    // Closes the innermost build; its entities stay staged until committed or abandoned.
    std::unique_ptr<Build> endBuild();
    // Runs the created and enabled calls in build order.
    void commit(std::unique_ptr<Build> build);
    void abandon(std::unique_ptr<Build> build);
    bool building() const { return !builds_.empty(); }

    // The debug shapes of every active component.
    void drawDebug(DebugDraw& draw);

    // Internal (Entity and Component call these).
    void registerComponent(Component& c);
    void activate(Component& c);    // created (once) and enabled
    void deactivate(Component& c);  // disabled
    void queueStart(Component& c);
    int activeSceneId() const { return activeScene_; }
    void setActiveSceneId(int id) { activeScene_ = id; }
    void destroyScene(int sceneId);  // at once: used by the scene manager at step 7
    void retag(Entity& e, const std::string& oldTag);

private:
    void addService(std::type_index type, std::unique_ptr<WorldService> service);
    void runStarts();
    void runUpdates();
    void listForUpdate(Component& c);
    void sweepUpdateList();
    void processDestroys();
    void destroyNow(Entity& e);
    void collectDestroy(Entity& e, std::vector<Entity*>& out);
    void freeDestroyed();

    Clock clock_;
    Log log_;
    Random random_;
    MainThreadExecutor executor_;
    RoutineScheduler routines_;
    std::unique_ptr<PrefsStore> prefs_;
    std::unique_ptr<TypeRegistry> types_;
    std::unique_ptr<SceneManager> scenes_;

    std::vector<std::unique_ptr<Entity>> entities_;
    // Tagged entities by tag, in the order they took the tag ("Untagged" is not kept):
    // the mission counts its enemies every frame.
    std::unordered_map<std::string, std::vector<Entity*>> byTag_;
    std::vector<Component*> components_;  // creation order; null where destroyed
    bool componentHoles_ = false;         // a null in components_
    // The components that get per-frame calls: the enabled ones of active entities, in
    // creation order. A switched-off level costs a frame nothing. Components that leave it
    // stay as holes (skipped) until the sweep at the end of the frame.
    std::vector<Component*> updating_;
    bool updatingHoles_ = false;
    std::size_t updatePass_ = 0;  // the pass's position while it runs
    bool updatePassRunning_ = false;
    std::uint32_t nextOrder_ = 1;
    std::vector<Component*> startQueue_, startBatch_;
    std::vector<Entity*> destroyEntities_, entityBatch_;
    std::vector<Component*> destroyComponents_, componentBatch_;
    // Destroyed this frame, freed together once every destroyed call has run: one pass
    // over the lists for any number of them.
    std::vector<Entity*> doomed_;
    std::vector<std::unique_ptr<Component>> doomedComponents_;
    std::vector<std::unique_ptr<Build>> builds_;
    int activeScene_ = 0;

    std::unordered_map<std::type_index, std::unique_ptr<WorldService>> services_;
    std::vector<WorldService*> serviceOrder_;
};

} // namespace sk
