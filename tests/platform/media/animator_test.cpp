/*
 * Runs animators built from small JSON tables and checks which state they are in after a known
 * number of frames. A test sets parameters, steps the world and reads the current state's name and
 * normalised time, which is the time in the state divided by its length. Sixty frames make one
 * second, so most expected times are frame counts that can be worked out by hand. The last two
 * tests need no world: they check that faulty tables are refused with a useful message and that a
 * table survives being written and read again.
 */
#include <gtest/gtest.h>

#include <functional>

#include <nlohmann/json.hpp>

#include "platform/media/animator.h"
#include "tests/support/world_fixture.h"

namespace sk {
namespace {

// The soldier's table: "AnimState" picks idle, walk, run or attack; the "Attack" trigger
// starts the attack from anywhere, and the attack plays out before the state follows
// "AnimState" again.
const char* kSoldier = R"({
  "parameters": { "AnimState": "int", "Attack": "trigger" },
  "states": [ { "name": "idle", "length": 2.0, "loop": true },
              { "name": "walk", "length": 1.0, "loop": true },
              { "name": "run", "length": 0.5, "loop": true },
              { "name": "attack", "length": 0.5 } ],
  "transitions": [
    { "from": "Any", "to": "attack", "when": [ { "param": "Attack" } ], "toSelf": true },
    { "from": "idle", "to": "walk", "when": [ { "param": "AnimState", "equals": 1 } ] },
    { "from": "idle", "to": "run", "when": [ { "param": "AnimState", "equals": 2 } ] },
    { "from": "walk", "to": "idle", "when": [ { "param": "AnimState", "equals": 0 } ] },
    { "from": "walk", "to": "run", "when": [ { "param": "AnimState", "equals": 2 } ] },
    { "from": "run", "to": "idle", "when": [ { "param": "AnimState", "equals": 0 } ] },
    { "from": "run", "to": "walk", "when": [ { "param": "AnimState", "equals": 1 } ] },
    { "from": "attack", "to": "idle", "exitTime": 1.0, "when": [ { "param": "AnimState", "notEquals": 3 } ] }
  ] })";

// A table that fails to parse is recorded as a test failure and replaced by an empty controller,
// so the error result is never dereferenced.
AnimatorController table(const char* text) {
    auto t = AnimatorController::fromJson(Json::parse(text));
    EXPECT_TRUE(t.ok()) << t.error();
    return t.ok() ? *t : AnimatorController{};
}

class AnimatorTest : public testing::WorldTest {
protected:
    // Each call creates a new entity, so one test can build several animators without them sharing
    // state.
    Animator& make(const char* text) {
        Animator& a = world->createEntity("Soldier").addComponent<Animator>();
        a.setController(table(text));
        return a;
    }
    std::string state(const Animator& a) const { return a.currentStateInfo(0).name; }
};

TEST_F(AnimatorTest, AnimStatePicksTheLocomotionState) {
    Animator& a = make(kSoldier);
    EXPECT_EQ(state(a), "idle");
    struct Step { int animState; const char* expected; };
    // These six steps use each of the six transitions between idle, walk and run once: idle to
    // walk, walk to run, run to walk, walk to idle, idle to run and run to idle.
    for (Step s : {Step{1, "walk"}, Step{2, "run"}, Step{1, "walk"}, Step{0, "idle"}, Step{2, "run"}, Step{0, "idle"}}) {
        a.setInteger("AnimState", s.animState);
        frames(1);
        EXPECT_EQ(state(a), s.expected) << "AnimState " << s.animState;
        EXPECT_EQ(a.getInteger("AnimState"), s.animState);
    }
}

TEST_F(AnimatorTest, AttackTriggerFiresOnceAndThePlayedAttackReturnsToIdle) {
    Animator& a = make(kSoldier);
    a.setInteger("AnimState", 2);
    frames(1);
    // The value 3 also holds the attack in place later, since its way out requires "AnimState" to
    // be something other than 3.
    a.setInteger("AnimState", 3);
    a.setTrigger("Attack");
    frames(1);
    EXPECT_EQ(state(a), "attack");

    // consumed: the Any transition would restart the attack every frame if it were not
    frames(10);
    EXPECT_EQ(state(a), "attack");
    // The frame that entered the attack left its time at 0, so ten more frames give (10 / 60) /
    // 0.5, about 0.33. A trigger that stayed set would keep this near 0.
    EXPECT_NEAR(a.currentStateInfo().normalizedTime, 10.0f / 60 / 0.5f, 1e-4);

    // past its length the attack holds while "AnimState" still says attack...
    seconds(0.5f);
    EXPECT_EQ(state(a), "attack");
    // A state that does not loop still counts on past 1: 40 frames after entry it stands at about
    // 1.33.
    EXPECT_GT(a.currentStateInfo().normalizedTime, 1.0f);
    // ...and leaves once it does not
    a.setInteger("AnimState", 0);
    frames(1);
    EXPECT_EQ(state(a), "idle");
}

TEST_F(AnimatorTest, TriggerSetDuringAnAttackRestartsIt) {
    Animator& a = make(kSoldier);
    a.setTrigger("Attack");
    // The first frame enters the attack and fourteen advance it to about 0.47. That is short of
    // the exit time of 1.0, at which it would leave for idle because "AnimState" is 0.
    frames(15);
    ASSERT_EQ(state(a), "attack");
    a.setTrigger("Attack");
    frames(1);
    EXPECT_EQ(state(a), "attack");
    // The name alone could not show a restart, since it is "attack" before and after. The time
    // returning to 0 does, and "toSelf" in the table is what permits it.
    EXPECT_FLOAT_EQ(a.currentStateInfo().normalizedTime, 0.0f);
}

TEST_F(AnimatorTest, NormalisedTimeCountsLoopsAndFreezesAtTimeScaleZero) {
    Animator& a = make(kSoldier);  // idle: 2 s, looping
    frames(60);                     // one second
    EXPECT_NEAR(a.currentStateInfo().normalizedTime, 0.5f, 1e-4);
    frames(120);
    // Three seconds in a two-second loop read 1.5: the whole part counts finished loops and is not
    // wrapped away.
    EXPECT_NEAR(a.currentStateInfo().normalizedTime, 1.5f, 1e-4);

    world->clock().setTimeScale(0);
    // Set while time stands still. The value is kept, and the first frame after time resumes acts
    // on it.
    a.setInteger("AnimState", 1);
    frames(30);
    EXPECT_EQ(state(a), "idle") << "a frozen machine takes no transition";
    EXPECT_NEAR(a.currentStateInfo().normalizedTime, 1.5f, 1e-4);

    world->clock().setTimeScale(1);
    frames(1);
    EXPECT_EQ(state(a), "walk");
    EXPECT_FLOAT_EQ(a.currentStateInfo().normalizedTime, 0.0f);

    world->clock().setTimeScale(0.5f);  // scaled time: 60 frames are half a second
    frames(60);
    // 60 frames at half speed are 0.5 s, and the walk is 1 s long, so 0.5. Unscaled time would
    // give 1.0.
    EXPECT_NEAR(a.currentStateInfo().normalizedTime, 0.5f, 1e-4);
}

TEST_F(AnimatorTest, DisabledAnimatorStandsStill) {
    Animator& a = make(kSoldier);
    frames(30);
    a.setEnabled(false);
    a.setInteger("AnimState", 1);
    frames(30);
    EXPECT_EQ(state(a), "idle");
    // Only the 30 frames before disabling count: 0.5 s of a 2 s state is 0.25.
    EXPECT_NEAR(a.currentStateInfo().normalizedTime, 0.25f, 1e-4);
    a.setEnabled(true);
    frames(1);
    EXPECT_EQ(state(a), "walk");
}

TEST_F(AnimatorTest, EachConditionKindGatesItsTransition) {
    struct Case {
        const char* params;
        const char* condition;
        std::function<void(Animator&)> before, after;  // the transition must wait for `after`
    };
    // Where a comparison is strict, the first value sits on the boundary: 2 must not satisfy
    // "greater" 2, nor 0 "less" 0, nor 0.5 "greater" 0.5. Cases with an empty first step rely on
    // the defaults, false and 0.
    const Case cases[] = {
        {R"({"Open": "bool"})", R"({"param": "Open", "is": true})", [](Animator&) {},
         [](Animator& a) { a.setBool("Open", true); }},
        {R"({"Open": "bool"})", R"({"param": "Open", "is": false})", [](Animator& a) { a.setBool("Open", true); },
         [](Animator& a) { a.setBool("Open", false); }},
        {R"({"N": "int"})", R"({"param": "N", "notEquals": 0})", [](Animator&) {},
         [](Animator& a) { a.setInteger("N", -1); }},
        {R"({"N": "int"})", R"({"param": "N", "greater": 2})", [](Animator& a) { a.setInteger("N", 2); },
         [](Animator& a) { a.setInteger("N", 3); }},
        {R"({"N": "int"})", R"({"param": "N", "less": 0})", [](Animator& a) { a.setInteger("N", 0); },
         [](Animator& a) { a.setInteger("N", -4); }},
        {R"({"S": "float"})", R"({"param": "S", "greater": 0.5})", [](Animator& a) { a.setFloat("S", 0.5f); },
         [](Animator& a) { a.setFloat("S", 0.51f); }},
        {R"({"S": "float"})", R"({"param": "S", "less": 0.1})", [](Animator& a) { a.setFloat("S", 0.2f); },
         [](Animator& a) { a.setFloat("S", 0.05f); }},
    };
    for (const Case& c : cases) {
        // Builds a two-state table around the condition under test. It has no exit time, so that
        // condition alone decides when "a" gives way to "b".
        const std::string text = std::string(R"({"parameters": )") + c.params +
                                 R"(, "states": [{"name": "a", "length": 1}, {"name": "b", "length": 1}],
                                     "transitions": [{"from": "a", "to": "b", "when": [)" + c.condition + "]}]}";
        Animator& a = make(text.c_str());
        c.before(a);
        // Two frames give a condition that is wrongly true the chance to fire before the value
        // changes.
        frames(2);
        EXPECT_EQ(state(a), "a") << c.condition;
        c.after(a);
        frames(1);
        EXPECT_EQ(state(a), "b") << c.condition;
    }
}

TEST_F(AnimatorTest, ExitTimeWaitsForTheNormalisedTime) {
    Animator& a = make(R"({"states": [{"name": "intro", "length": 1}, {"name": "loop", "length": 1, "loop": true}],
                          "transitions": [{"from": "intro", "to": "loop", "exitTime": 0.75}]})");
    // 44 frames reach 0.733 and the 45th reaches 0.75 exactly, so the exit must be taken when the
    // time equals the limit, in the same frame. The transition has no condition and needs none.
    frames(44);
    EXPECT_EQ(state(a), "intro");
    frames(1);
    EXPECT_EQ(state(a), "loop");
}

TEST_F(AnimatorTest, UnknownOrMistypedParameterIsLoggedOnceWithTheEntity) {
    Animator& a = make(kSoldier);
    for (int i = 0; i < 3; ++i) a.setInteger("AnimStat", 1);
    // Three identical mistakes make one log entry, so a call repeated every frame does not flood
    // the log.
    EXPECT_EQ(logs->count("animator on 'Soldier' has no parameter 'AnimStat'"), 1u);
    a.setBool("AnimState", true);
    EXPECT_TRUE(logs->contains("parameter 'AnimState' is an int, not a bool"));
    // The refused write leaves the int at its default. Reading an unknown name gives false instead
    // of failing.
    EXPECT_EQ(a.getInteger("AnimState"), 0);
    EXPECT_FALSE(a.getBool("Nothing"));
}

TEST(AnimatorTable, BadTablesAreRefusedWithTheEntryAtFault) {
    // The message is a fragment of the expected error, so a row can pin the entry at fault without
    // fixing the whole wording.
    struct Case { const char* json; const char* message; };
    const Case cases[] = {
        {R"({"states": []})", "states: needs at least one state"},
        {R"({"states": [{"name": "a"}]})", "states[0] ('a'): needs a \"length\""},
        {R"({"states": [{"name": "a", "length": 0}]})", "above 0"},
        {R"({"states": [{"name": "a", "length": 1}, {"name": "a", "length": 1}]})", "a second state"},
        {R"({"states": [{"name": "a", "length": 1, "lop": true}]})", "unknown key \"lop\""},
        {R"({"states": [{"name": "a", "length": 1}], "transitions": [{"from": "a", "to": "wlak", "exitTime": 1}]})",
         "transitions[0]: unknown state 'wlak'"},
        {R"({"states": [{"name": "a", "length": 1}], "transitions": [{"from": "Any", "to": "a"}]})",
         "needs a condition or an exit time"},
        {R"({"states": [{"name": "a", "length": 1}],
             "transitions": [{"from": "a", "to": "a", "when": [{"param": "X", "equals": 1}]}]})",
         "unknown parameter 'X'"},
        {R"({"parameters": {"N": "int"}, "states": [{"name": "a", "length": 1}],
             "transitions": [{"from": "a", "to": "a", "when": [{"param": "N", "is": true}]}]})",
         "unknown key \"is\""},
        {R"({"parameters": {"N": "int"}, "states": [{"name": "a", "length": 1}],
             "transitions": [{"from": "a", "to": "a", "when": [{"param": "N", "equals": 1.5}]}]})",
         "needs an integer"},
        {R"({"parameters": {"N": "number"}, "states": [{"name": "a", "length": 1}]})", "parameters.N: type"},
        {R"({"states": [{"name": "a", "length": 1}], "default": "b"})", "default: names no state"},
    };
    for (const Case& c : cases) {
        auto t = AnimatorController::fromJson(Json::parse(c.json));
        // Stops at the first table that is wrongly accepted, because the next line asks the result
        // for its error.
        ASSERT_FALSE(t.ok()) << c.json;
        EXPECT_NE(t.error().find(c.message), std::string::npos) << t.error();
    }
}

TEST(AnimatorTable, WrittenTableReadsBackTheSame) {
    const AnimatorController t = table(kSoldier);
    auto again = AnimatorController::fromJson(t.toJson());
    ASSERT_TRUE(again.ok()) << again.error();
    // Compares the two written forms, which covers every field that toJson writes without needing
    // an equality operator on the controller.
    EXPECT_EQ(again->toJson(), t.toJson());
    // A transition lost by both writes would go unnoticed above. The count catches it: one from
    // "Any", six between idle, walk and run, and one out of the attack.
    EXPECT_EQ(again->transitions.size(), 8u);
}

}  // namespace
}  // namespace sk
