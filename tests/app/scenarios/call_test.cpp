// `call TYPE.OPERATION [ARG]` reaches every operation registered for buttons: each one,
// called in a scene that has its component, changes what the game shows, stores, logs or
// runs, or is one the game leaves without an effect there.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "platform/ads/ad_networks.h"
#include "platform/core/scene.h"
#include "platform/device/android_bridge.h"
#include "platform/device/application.h"
#include "platform/ui/method_registry.h"
#include "tests/app/scenarios/played.h"

namespace sk {
namespace {

// What a call can change, in one text.
std::string fingerprint(World& world, const CaptureSink& log) {
    std::size_t active = 0;
    std::function<void(const Entity&)> count = [&](const Entity& e) {
        if (e.activeInHierarchy()) ++active;
        for (const Transform* child : e.transform().children()) count(child->entity());
    };
    for (Entity* root : world.rootEntities()) count(*root);
    nlohmann::json prefs = nlohmann::json::object();
    for (const auto& [key, value] : world.prefs().entries())
        prefs[key] = std::holds_alternative<std::int32_t>(value) ? nlohmann::json(std::get<std::int32_t>(value))
                                                                  : nlohmann::json(std::get<std::string>(value));
    return std::to_string(active) + " active, " + std::to_string(world.routines().liveCount()) + " routines, " +
           std::to_string(log.lines().size()) + " log lines, " +
           std::to_string(world.service<ads::AdNetworks>().timeline().size()) + " ad events, " +
           std::to_string(world.service<Application>().recorder()->opened().size()) + " links, " +
           std::to_string(world.service<Android>().recorder()->calls().size()) + " bridge calls, prefs " +
           prefs.dump();
}

// The argument each operation that takes one is called with; any other takes "x".
const std::map<std::string, std::string> kArguments = {
    {"Menu_Function", "Play"},   {"CarSelFun", "Left"},        {"Selection1", "Select"},
    {"Level_Selection_Fun", "1"}, {"gunselectionFunction", "2"}, {"Calendar_Function", "Claim"},
    {"Game_Function", "Pause"},  {"LinkClicks", "FaceBook"},      {"Quality_Function", "Shadows"},
};

// Operations that change nothing where they are called here, as the game means them to.
const std::set<std::string> kNoEffectHere = {
    "ShareAndRate.OniOSTextSharingClick",  // does nothing on this platform
    "ShareAndRate.BackPanalFinc",          // hides a notice that is not shown
    "ShareAndRate.BackPanalFinc1",
    "ADManager.ShowAppOpenAd",  // the run's one app-open ad was shown at the splash screen
};

TEST(ScenarioCall, ReachesEveryOperationRegisteredForButtons) {
    // every operation, with the argument the line gives it (one world at a time: the game's
    // published instances are process-wide)
    std::vector<std::tuple<std::string, std::string, std::string>> calls;  // type, operation, line
    {
        World world;
        app::registerGameTypes(world.types());
        app::registerGameMethods(world);
        const auto& methods = world.service<MethodRegistry>();
        for (const TypeInfo* type : world.types().all())
            for (const std::string& op : methods.namesFor(type->type)) {
                std::string line = "call " + type->name + "." + op;
                if (methods.find(type->type, op)->arg != MethodArg::None)
                    line += " \"" + (kArguments.count(op) ? kArguments.at(op) : "x") + "\"";
                calls.emplace_back(type->name, op, line);
            }
    }
    int reached = 0;
    for (const auto& [type, op, line] : calls) {
        {
            const std::string name = type + "." + op;
            SCOPED_TRACE(line);
            const bool inMission = type == "GameManager";
            test_support::Played run;
            ASSERT_TRUE(run.play(inMission ? "pref Level_No 1\nboot \"Obstacle Course Test\"\nwait 2\n" : "boot\nwait 9.5\n"));
            World& world = *run.runner.world();
            const std::string before = fingerprint(world, *run.runner.logs());
            auto line1 = scenario::parse("boot\n" + line);
            ASSERT_TRUE(line1) << line1.error();
            scenario::Scenario one;
            one.commands.push_back(line1->commands.back());
            std::vector<scenario::Failure> failures;
            run.host.run(world, one.commands.back(), failures);
            world.step(1.0f / 60.0f);
            EXPECT_TRUE(failures.empty()) << failures.front().expected << ": " << failures.front().actual;
            const bool changed = fingerprint(world, *run.runner.logs()) != before;
            EXPECT_EQ(changed, !kNoEffectHere.count(name)) << "before and after: " << before;
            ++reached;
        }
    }
    EXPECT_GE(reached, 40);  // the ad manager's alone are 29
}

}  // namespace
}  // namespace sk
