/*
 * Builds the controller from inline JSON: AnimState 0, 1 and 2 select idle, walk and run from any
 * state, and the Attack trigger selects attack, the one state not marked as looping.
 */
#include "tests/support/soldier_animator.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace sk::testing {

AnimatorController soldierAnimatorController() {
    auto made = AnimatorController::fromJson(nlohmann::json::parse(R"({
        "parameters": { "AnimState": "int", "Attack": "trigger" },
        "states": [ { "name": "idle", "length": 1, "loop": true }, { "name": "walk", "length": 1, "loop": true },
                    { "name": "run", "length": 1, "loop": true }, { "name": "attack", "length": 0.5 } ],
        "transitions": [
            { "from": "Any", "to": "attack", "when": [ { "param": "Attack" } ] },
            { "from": "Any", "to": "idle", "when": [ { "param": "AnimState", "equals": 0 } ] },
            { "from": "Any", "to": "walk", "when": [ { "param": "AnimState", "equals": 1 } ] },
            { "from": "Any", "to": "run", "when": [ { "param": "AnimState", "equals": 2 } ] } ] })"));
    // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a value;
    // on failure the caller gets an empty controller.
    EXPECT_TRUE(made.ok()) << made.status().message();
    return made.ok() ? made.value() : AnimatorController{};
}

} // namespace sk::testing
