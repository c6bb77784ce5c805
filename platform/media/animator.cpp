/*
 * Steps animators through their state tables. Behaviours write parameters through the setters,
 * which reach values_ by way of slot; AnimatorSystem::afterUpdate then calls evaluate, which adds
 * the frame time, looks for a transition that holds and lets take change the state. values_ runs
 * parallel to the table's parameters and state_ indexes its states, so both mean something only
 * for the table in controller_. ensureReady guards that link and must run before either is used.
 */
#include "platform/media/animator.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace sk {

namespace {
const char* typeWord(AnimParamType t) {
    switch (t) {
        case AnimParamType::Int: return "an int";
        case AnimParamType::Float: return "a float";
        case AnimParamType::Bool: return "a bool";
        case AnimParamType::Trigger: return "a trigger";
    }
    return "?";
}
}  // namespace

void Animator::setController(AnimatorController controller) {
    assert((controller.empty() || (controller.defaultState >= 0 &&
                                   static_cast<std::size_t>(controller.defaultState) < controller.states.size())) &&
           "the default state must be one of the table's states");
    controller_ = std::make_shared<const AnimatorController>(std::move(controller));
    // Forces the restart even when the new table has the same sizes as the old one, which the fit
    // test alone would let through.
    ready_ = false;
    ensureReady();
}

void Animator::ensureReady() const {
    // the table may also be replaced through the field table (the inspector); never index
    // past what it holds now
    const bool fits = values_.size() == controller_->parameters.size() &&
                      (controller_->empty() || static_cast<std::size_t>(state_) < controller_->states.size());
    if (ready_ && fits) return;
    ready_ = true;
    values_.assign(controller_->parameters.size(), Value{});
    // Const reads such as getInteger may be the first to need the reset, and state_ and
    // timeInState_ aren't mutable.
    auto* self = const_cast<Animator*>(this);
    self->state_ = controller_->defaultState;
    self->timeInState_ = 0;
}

Animator::Value* Animator::slot(std::string_view name, AnimParamType type, const char* use) const {
    ensureReady();
    const int i = controller_->parameterIndex(name);
    if (i >= 0 && controller_->parameters[static_cast<std::size_t>(i)].type == type)
        return &values_[static_cast<std::size_t>(i)];
    if (!warned_) warned_ = std::make_unique<std::set<std::string, std::less<>>>();
    // The insert succeeds only for a name not seen before, so a behaviour that uses a bad name in
    // every frame logs a single line.
    if (warned_->insert(std::string(name)).second) {
        std::string why = i < 0 ? "has no parameter '" + std::string(name) + "'"
                                : "parameter '" + std::string(name) + "' is " +
                                      typeWord(controller_->parameters[static_cast<std::size_t>(i)].type) + ", not " +
                                      typeWord(type);
        world().log().warning("animator on '" + entity().path() + "' " + why + " (" + use + ")");
    }
    return nullptr;
}

// The value is kept as a float, so integers beyond 16,777,216 in size may be rounded.
void Animator::setInteger(std::string_view name, int value) {
    if (Value* v = slot(name, AnimParamType::Int, "set")) v->number = static_cast<float>(value);
}
int Animator::getInteger(std::string_view name) const {
    const Value* v = slot(name, AnimParamType::Int, "read");
    return v ? static_cast<int>(v->number) : 0;
}
void Animator::setFloat(std::string_view name, float value) {
    if (Value* v = slot(name, AnimParamType::Float, "set")) v->number = value;
}
float Animator::getFloat(std::string_view name) const {
    const Value* v = slot(name, AnimParamType::Float, "read");
    return v ? v->number : 0.0f;
}
void Animator::setBool(std::string_view name, bool value) {
    if (Value* v = slot(name, AnimParamType::Bool, "set")) v->number = value ? 1.0f : 0.0f;
}
bool Animator::getBool(std::string_view name) const {
    const Value* v = slot(name, AnimParamType::Bool, "read");
    return v && v->number != 0;
}
void Animator::setTrigger(std::string_view name) {
    if (Value* v = slot(name, AnimParamType::Trigger, "set")) v->trigger = true;
}
void Animator::resetTrigger(std::string_view name) {
    if (Value* v = slot(name, AnimParamType::Trigger, "reset")) v->trigger = false;
}

AnimatorStateInfo Animator::currentStateInfo(int layer) const {
    assert(layer == 0 && "the animator has one layer: ask for layer 0");
    (void)layer;
    ensureReady();
    if (controller_->empty()) return {};
    const AnimState& s = controller_->states[static_cast<std::size_t>(state_)];
    // Three seconds into a two-second state gives 1.5. The division needs a length above 0;
    // fromJson enforces that, and a table built in code must keep to it too.
    return {s.name, s.length, s.loop, static_cast<float>(timeInState_ / s.length)};
}

bool Animator::holds(const AnimTransition& t) const {
    if (t.from != AnimTransition::kAny && t.from != state_) return false;
    // Without this, a condition that stays true, such as an int that keeps its value, would put
    // the state back to time 0 on each step.
    if (t.from == AnimTransition::kAny && t.to == state_ && !t.toSelf) return false;
    if (t.exitTime) {
        const double normalized = timeInState_ / controller_->states[static_cast<std::size_t>(state_)].length;
        // The time isn't wrapped for looping states: an exit time of 0.5 still passes at 2.2, in
        // the third loop.
        if (normalized < *t.exitTime) return false;
    }
    // All conditions must pass. An empty list passes as well, which leaves the decision to the
    // exit time.
    for (const AnimCondition& c : t.conditions) {
        const Value& v = values_[static_cast<std::size_t>(c.param)];
        bool ok = false;
        switch (c.op) {
            case AnimCondition::Op::Equals: ok = v.number == c.value; break;
            case AnimCondition::Op::NotEquals: ok = v.number != c.value; break;
            case AnimCondition::Op::Greater: ok = v.number > c.value; break;
            case AnimCondition::Op::Less: ok = v.number < c.value; break;
            case AnimCondition::Op::Is: ok = (v.number != 0) == (c.value != 0); break;
            case AnimCondition::Op::Trigger: ok = v.trigger; break;
        }
        if (!ok) return false;
    }
    return true;
}

void Animator::take(const AnimTransition& t) {
    // Only the triggers this transition tested are used up; others that are set wait for their own
    // transition.
    for (const AnimCondition& c : t.conditions)
        if (c.op == AnimCondition::Op::Trigger) values_[static_cast<std::size_t>(c.param)].trigger = false;
    state_ = t.to;
    timeInState_ = 0;
}

void Animator::evaluate(float dt) {
    ensureReady();
    if (controller_->empty() || dt <= 0) return;
    timeInState_ += dt;
    // transitions from any state come first, then those of the current state, each in table order
    for (bool fromAny : {true, false})
        for (const AnimTransition& t : controller_->transitions)
            if ((t.from == AnimTransition::kAny) == fromAny && holds(t)) {
                take(t);
                // At most one transition is taken per step, so a chain of states advances one
                // state a frame even when the next transition already holds.
                return;
            }
}

void Animator::onCreate() { ensureReady(); }

void Animator::onEnable() {
    auto& list = world().service<AnimatorSystem>().animators_;
    // An animator listed twice would be stepped twice a frame.
    if (std::find(list.begin(), list.end(), Ref<Animator>(this)) == list.end()) list.emplace_back(this);
}

void Animator::onDisable() {
    if (auto* sys = world().findService<AnimatorSystem>())
        std::erase_if(sys->animators_, [this](const Ref<Animator>& a) { return !a || a.get() == this; });
}

void AnimatorSystem::afterUpdate() {
    const float dt = world_.clock().deltaTime();
    // evaluate calls no behaviour code, so the list can't change under this loop.
    for (const Ref<Animator>& a : animators_)
        if (a && a->isActiveAndEnabled()) a->evaluate(dt);
}

} // namespace sk
