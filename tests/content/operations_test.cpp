// Every public operation the game names for its ad manager, share component, consent flow
// and calendar can be bound to a scene button: a scene with one button for each loads, and
// each button's click reaches its operation. (A menu button bound to one of the manager's
// uncalled operations once made the whole menu refuse to load.)

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/ads/ad_networks.h"
#include "platform/core/scene.h"
#include "platform/core/scene_file.h"
#include "platform/ui/button.h"
#include "platform/ui/method_registry.h"
#include "tests/content/content_world.h"

namespace sk::testing {
namespace {

// The type is the component's registered name and the method name is the one a scene file would
// give.
struct Operation {
    const char* type;
    const char* name;
    const char* arg = nullptr;  // the string it takes, if any
};

const std::vector<Operation>& operations() {
    // The same list makes the buttons and drives the clicks, so an operation added here is tested
    // with no other change. The order matters at the end: Close hides the host entity, so it comes
    // after everything that needs the host active.
    static const std::vector<Operation> all = {
        {"ADManager", "ShowBannerTopLeftSmall"},     {"ADManager", "HideBannerTopLeftSmall"},
        {"ADManager", "ShowBannerTopRightSmall"},    {"ADManager", "HideBannerTopRightSmall"},
        {"ADManager", "ShowBannerBottomLeftSmall"},  {"ADManager", "HideBannerBottomLeftSmall"},
        {"ADManager", "ShowBannerBottomRightSmall"}, {"ADManager", "HideBannerBottomRightSmall"},
        {"ADManager", "ShowBannerTopLeftLarge"},     {"ADManager", "HideBannerTopLeftLarge"},
        {"ADManager", "ShowBannerTopRightLarge"},    {"ADManager", "HideBannerTopRightLarge"},
        {"ADManager", "ShowBannerBottomLeftLarge"},  {"ADManager", "HideBannerBottomLeftLarge"},
        {"ADManager", "ShowBannerBottomRightLarge"}, {"ADManager", "HideBannerBottomRightLarge"},
        {"ADManager", "ShowSmartTopBanner"},         {"ADManager", "HideSmartTopBanner"},
        {"ADManager", "HideAllBanner"},              {"ADManager", "LoadAppOpenAd"},
        {"ADManager", "ShowAppOpenAd"},              {"ADManager", "LoadInterstitialAd"},
        {"ADManager", "ShowPrimaryInterstitial"},    {"ADManager", "LoadRewardedAd"},
        {"ADManager", "ShowPrimaryRewardedVideo"},   {"ADManager", "LoadBanner"},
        {"ADManager", "ShowSecondaryInterstitial"},  {"ADManager", "ShowSecondaryRewardedVideo"},
        {"ADManager", "OnSecondaryAdsError", "no fill"},
        {"ShareAndRate", "OnAndroidTextSharingClick"}, {"ShareAndRate", "OniOSTextSharingClick"},
        {"ShareAndRate", "RateUs"},                  {"ShareAndRate", "LinkClicks", "FaceBook"},
        {"ShareAndRate", "RewardedVideoDone"},       {"ShareAndRate", "BackPanalFinc"},
        {"ShareAndRate", "BackPanalFinc1"},          {"ShareAndRate", "VideoAdIsNotReady"},
        {"GDPRScript", "LoadConsentForm"},
        {"DailyCoinsCalendar", "Calendar_Function", "Claim"}, {"DailyCoinsCalendar", "Calendar_Function", "Close"},
    };
    return all;
}

TEST(Operations, ASceneButtonBindsToEveryPublicOperationAndReachesIt) {
    ContentWorld cw = makeContentWorld();
    ASSERT_TRUE(cw.world);
    World& world = *cw.world;

    nlohmann::json buttons = nlohmann::json::array();
    for (const Operation& op : operations()) {
        nlohmann::json binding = {{"target", "Host"}, {"component", op.type}, {"method", op.name}};
        // The argument is written only where there is one, so the other bindings look like scene
        // buttons that pass nothing.
        if (op.arg) binding["arg"] = op.arg;
        // The argument is part of the name because one method can appear twice:
        // "DailyCoinsCalendar.Calendar_Function Claim" and the same with "Close" must be different
        // entities. The lookup below builds the name in the same way, so both must change
        // together.
        buttons.push_back({{"name", std::string(op.type) + "." + op.name + (op.arg ? std::string(" ") + op.arg : "")},
                           {"components", {{{"type", "Button"}, {"fields", {{"onClick", binding}}}}}}});
    }
    // All four components sit on one entity, the target of every binding. The calendar gets a
    // single reward of 5 coins so that Claim has something to give. The buttons are kept outside
    // the host, so hiding it does not hide them.
    nlohmann::json scene = {{"entities", {
        {{"name", "Host"}, {"components", {{{"type", "ADManager"}}, {{"type", "ShareAndRate"}},
                                           {{"type", "GDPRScript"}},
                                           {{"type", "DailyCoinsCalendar"},
                                            {"fields", {{"rewards", {{{"unit", "Coins"}, {"amount", 5}}}}}}}}}},
        {{"name", "Buttons"}, {"children", buttons}},
    }}};
    Status loaded = loadSceneText(world, scene.dump(), "operations scene");
    ASSERT_TRUE(loaded) << loaded.message();
    // One frame runs before the first click, so the components have been through a step before
    // they are called.
    world.step(1.0f / 60);

    for (const Operation& op : operations()) {
        SCOPED_TRACE(std::string(op.type) + "." + op.name);
        Entity* e = world.find(std::string(op.type) + "." + op.name + (op.arg ? std::string(" ") + op.arg : ""));
        ASSERT_NE(e, nullptr);
        Button* b = e->getComponent<Button>();
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(b->onClick.size(), 1u);
        // The binding is invoked directly, without a pointer or a layout, so the test covers the
        // path from the binding to the method and not the hit on the button.
        EXPECT_TRUE(invokeBinding(world, b->onClick[0], *e));
    }
    // Checked once for the whole run, as a binding that finds no method also leaves this line in
    // the log.
    EXPECT_FALSE(cw.logs->contains("no button method"));
    world.step(1.0f / 60);

    // A few of them, as they are seen from outside.
    auto& timeline = world.service<ads::AdNetworks>().timeline();
    // Any number of loads above zero will do, since more than one operation in the list concerns
    // interstitials.
    EXPECT_GT(timeline.count({.network = ads::AdNetworkId::Primary, .kind = ads::AdKind::Interstitial,
                              .event = ads::AdEvent::Load}),
              0u);
    EXPECT_EQ(world.prefs().getInt("LastReward"), 1) << "the calendar's claim";
    // The lookup finds nothing once the entity is inactive, which is how the closing shows from
    // outside.
    EXPECT_FALSE(world.find("Host")) << "the calendar's close hides its panel";
}

}  // namespace
}  // namespace sk::testing
