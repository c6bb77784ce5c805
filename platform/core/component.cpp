/*
 * Carries a component's enable switch and its timed work over to the world. Enabling goes through
 * the world's activate and deactivate, while routines and delayed calls share one scheduler, with
 * this component as owner and a scope telling them apart.
 */
#include "platform/core/component.h"

#include "platform/core/world.h"

namespace sk {

Component::~Component() = default;

void Component::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // On an inactive entity only the flag changes; the world is not told.
    if (!entity_->activeInHierarchy()) return;
    if (enabled) world().activate(*this);
    else world().deactivate(*this);
}

namespace {
// `fn` is taken by value so that the coroutine keeps its own copy across the wait.
Routine delayedCall(std::function<void()> fn, float delay) {
    co_await wait(delay);
    fn();
}
}  // namespace

RoutineHandle Component::startRoutine(Routine routine) {
    if (!entity_->activeInHierarchy()) {
        world().log().warning("routine not started: entity '" + entity_->path() + "' is inactive");
        return {};
    }
    return world().routines().start(this, std::move(routine));
}

void Component::stopAllRoutines() { world().routines().stopAll(this, RoutineScheduler::Scope::Routines); }

void Component::invoke(std::function<void()> fn, float delay) {
    // Unlike startRoutine, this makes no check that the entity is active.
    world().routines().start(this, delayedCall(std::move(fn), delay), true);
}

void Component::cancelInvokes() { world().routines().stopAll(this, RoutineScheduler::Scope::DelayedCalls); }

} // namespace sk
