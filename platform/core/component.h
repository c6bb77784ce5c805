#pragma once
// Components: behaviours attached to an entity. The engine calls them at fixed moments:
// created (once, when the entity is first active), enabled (each time), before the first
// frame (once), per frame, trigger enter and leave, disabled (each time), destroyed.
// Disabling a component or deactivating its entity stops its routines.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/core/entity.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"

namespace sk {

class Collider;
class DebugDraw;
class World;

class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    Entity& entity() const { return *entity_; }
    Transform& transform() const { return entity_->transform(); }
    World& world() const { return entity_->world(); }
    const std::string& name() const { return entity_->name(); }

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isActiveAndEnabled() const { return enabled_ && entity_->activeInHierarchy(); }
    bool created() const { return created_; }
    // Rises with every component the world registers: "creation order" everywhere.
    std::uint32_t creationOrder() const { return order_; }
    bool started() const { return started_; }

    template <class T>
    T* getComponent() const { return entity_->getComponent<T>(); }

    // Runs the routine at once up to its first wait; it then belongs to this component.
    RoutineHandle startRoutine(Routine routine);
    void stopRoutine(RoutineHandle& handle) { handle.stop(); }
    void stopAllRoutines();
    // Calls fn after `delay` scaled seconds, unless this component is destroyed first.
    // Unlike routines, delayed calls go on while the component is disabled.
    void invoke(std::function<void()> fn, float delay);
    void cancelInvokes();

    // Hooks. Override the ones the behaviour needs.
    virtual void onCreate() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void onTriggerEnter(Collider& /*other*/) {}
    virtual void onTriggerExit(Collider& /*other*/) {}
    virtual void onDisable() {}
    virtual void onDestroy() {}
    virtual void onDrawDebug(DebugDraw& /*draw*/) {}

private:
    friend class Entity;
    friend class World;
    friend class RoutineScheduler;

    Entity* entity_ = nullptr;
    std::uint32_t routineHead_ = 0;  // first routine this component owns (scheduler slot)
    std::uint32_t order_ = 0;        // creation order in the world
    bool enabled_ = true;
    bool created_ = false;
    bool enabledCalled_ = false;  // onEnable ran and onDisable has not yet
    bool started_ = false;
    bool startQueued_ = false;
    bool listedForUpdate_ = false;  // in the world's per-frame list (maybe as a hole)
};

} // namespace sk
