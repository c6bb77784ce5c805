#pragma once
// The state table an Animator runs: parameters, states and transitions, authored in scene
// data as
//
//   { "parameters": { "AnimState": "int", "Open": "bool", "Speed": "float", "Attack": "trigger" },
//     "states": [ { "name": "idle", "length": 1.0, "loop": true }, ... ],
//     "default": "idle",                       (optional; the first state otherwise)
//     "transitions": [
//       { "from": "Any", "to": "attack", "when": [ { "param": "Attack" } ] },
//       { "from": "idle", "to": "walk", "when": [ { "param": "AnimState", "equals": 1 } ] },
//       { "from": "attack", "to": "idle", "exitTime": 1.0 } ] }
//
// Conditions: int "equals" / "notEquals" / "greater" / "less", float "greater" / "less",
// bool "is", and a trigger by its name alone. "exitTime" is a normalised time the state
// must have reached. Transitions from "Any" are tried first and, unless "toSelf" is true,
// never restart the state they lead to.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/reflect.h"
#include "platform/core/status.h"

namespace sk {

enum class AnimParamType { Int, Float, Bool, Trigger };

struct AnimParam {
    std::string name;
    AnimParamType type = AnimParamType::Int;
};

struct AnimCondition {
    enum class Op { Equals, NotEquals, Greater, Less, Is, Trigger };
    int param = 0;  // index into the parameters
    Op op = Op::Trigger;
    float value = 0;  // the compared number; for Is, non-zero means true
};

struct AnimState {
    std::string name;
    float length = 1;  // seconds
    bool loop = false;
};

struct AnimTransition {
    static constexpr int kAny = -1;
    int from = kAny;  // state index, or kAny
    int to = 0;
    std::vector<AnimCondition> conditions;
    std::optional<float> exitTime;
    bool toSelf = false;
};

struct AnimatorController {
    std::vector<AnimParam> parameters;
    std::vector<AnimState> states;
    std::vector<AnimTransition> transitions;
    int defaultState = 0;

    // Errors name the entry at fault ("transitions[2]: unknown state 'wlak'").
    static Result<AnimatorController> fromJson(const Json& j);
    Json toJson() const;

    int parameterIndex(std::string_view name) const;  // -1 when absent
    int stateIndex(std::string_view name) const;
    bool empty() const { return states.empty(); }

    // The table without states, shared by every animator that has none.
    static const std::shared_ptr<const AnimatorController>& none();
};

template <>
struct FieldCodec<AnimatorController> {
    static Status read(const Json& j, AnimatorController& v, FieldReadContext& ctx);
    static Json write(const AnimatorController& v);
    static std::string typeName() { return "animator state table"; }
};

// A table read from a file is read once: every animator instanced from it shares it.
template <>
struct FieldCodec<std::shared_ptr<const AnimatorController>> {
    static Status read(const Json& j, std::shared_ptr<const AnimatorController>& v, FieldReadContext& ctx);
    static Json write(const std::shared_ptr<const AnimatorController>& v);
    static std::string typeName() { return "animator state table"; }
};

} // namespace sk
