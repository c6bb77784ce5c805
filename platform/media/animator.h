#pragma once
// The animation state machine component. It runs the state table of its `controller`
// field: one layer (layer 0), parameters set by behaviours, and each frame, after the
// per-frame calls, the current state moves on by the scaled frame time and the first
// transition whose conditions hold is taken. A trigger stays set until a transition that
// tests it fires. At time scale 0 nothing moves and nothing is taken.
//
// Normalised time is time in the state over its length; its whole part counts the loops
// played (a state that does not loop holds its last pose past 1).

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"
#include "platform/media/animator_controller.h"

namespace sk {

struct AnimatorStateInfo {
    std::string name;  // empty when the animator has no states
    float length = 0;
    bool loop = false;
    float normalizedTime = 0;

    bool isName(std::string_view n) const { return name == n; }
};

class Animator : public Component {
public:
    const AnimatorController& controller() const { return *controller_; }
    // Starts over in the default state with every parameter at zero.
    void setController(AnimatorController controller);

    // Unknown names and wrong types are scene-data faults: logged once per name, and a
    // read of one gives 0 / false.
    void setInteger(std::string_view name, int value);
    int getInteger(std::string_view name) const;
    void setFloat(std::string_view name, float value);
    float getFloat(std::string_view name) const;
    void setBool(std::string_view name, bool value);
    bool getBool(std::string_view name) const;
    void setTrigger(std::string_view name);
    void resetTrigger(std::string_view name);

    AnimatorStateInfo currentStateInfo(int layer = 0) const;

    // One step of the machine by `dt` scaled seconds (the AnimatorSystem calls this).
    void evaluate(float dt);

    void onCreate() override;
    void onEnable() override;
    void onDisable() override;

    template <class T>
    static void describe(FieldTable<T>& t) {
        t.field("controller", &T::controller_);
    }

private:
    struct Value {
        float number = 0;  // int, float or bool (non-zero is true)
        bool trigger = false;
    };

    void ensureReady() const;
    // The slot of a parameter of the given type, or null after logging the fault.
    Value* slot(std::string_view name, AnimParamType type, const char* use) const;
    bool holds(const AnimTransition& t) const;
    void take(const AnimTransition& t);

    // Shared by every animator made from the same file: a prefab's soldiers run one table.
    std::shared_ptr<const AnimatorController> controller_ = AnimatorController::none();
    mutable std::vector<Value> values_;
    mutable bool ready_ = false;
    int state_ = 0;
    double timeInState_ = 0;
    // the parameter names already warned about; made at the first warning, as most animators
    // never warn and a crowd of soldiers each carries one
    mutable std::unique_ptr<std::set<std::string, std::less<>>> warned_;
};

// Runs every enabled animator after the per-frame calls, so a parameter set in any
// component's per-frame step counts in the same frame.
class AnimatorSystem final : public WorldService {
public:
    explicit AnimatorSystem(World& world) : world_(world) {}
    void afterUpdate() override;

private:
    friend class Animator;
    World& world_;
    std::vector<Ref<Animator>> animators_;
};

} // namespace sk
