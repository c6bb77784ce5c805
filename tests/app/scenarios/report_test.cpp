// The run report holds what a tester checks from outside: the live soldiers, the player,
// the ad timeline with its detail, the links opened and the share intent, and the store's
// own events.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/app/scenarios/played.h"

namespace sk {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;

json first(const json& list, const std::function<bool(const json&)>& match) {
    for (const json& e : list)
        if (match(e)) return e;
    return nullptr;
}

TEST(Report, HoldsTheSoldiersAndThePlayerOfTheMission) {
    test_support::Played run;
    ASSERT_TRUE(run.play("pref Level_No 1\nboot \"Obstacle Course Test\"\nwait 3\nkill 1 body\nframes 2\n"));
    const json r = run.report();
    // one of level 1's two soldiers is shot dead: the live one is left, patrolling its route
    ASSERT_EQ(r["soldiers"].size(), 1u) << r["soldiers"].dump(1);
    const json& s = r["soldiers"][0];
    EXPECT_EQ(s["name"], "Patrol 1");
    EXPECT_EQ(s["path"], "Levels/Level 01/Enemies/Patrol 1");
    EXPECT_EQ(s["faction"], 2);
    EXPECT_EQ(s["hitPoints"], 100.0);
    EXPECT_EQ(s["position"].size(), 3u);
    EXPECT_TRUE(s["state"].is_string());
    EXPECT_TRUE(s["animation"]["state"].is_string());
    EXPECT_TRUE(s.contains("target"));
    const json& p = r["player"];
    EXPECT_EQ(p["hitPoints"], 100.0);
    EXPECT_EQ(p["dead"], false);
    EXPECT_EQ(p["weapon"]["name"], "Viper");
    EXPECT_GT(p["weapon"]["magazine"].get<int>(), 0);
    EXPECT_GT(p["weapon"]["reserve"].get<int>(), 0);
    EXPECT_EQ(p["position"].size(), 3u);
}

TEST(Report, HoldsTheAdTimelinesDetailTheLinksAndTheShareIntent) {
    test_support::Played run;
    ASSERT_TRUE(run.play("consent required\nconsent answer dismiss 1\nconsent answer consent 1\nboot\nwait 9.5\n"
                         "online off\ncall ADManager.LoadRewardedAd\nframes 2\n"
                         "call ShareAndRate.RateUs\ncall ShareAndRate.OnAndroidTextSharingClick\nframes 2\n"));
    const json r = run.report();
    const json ads = r["ads"];
    const json load = first(ads, [](const json& e) { return e["kind"] == "interstitial" && e["event"] == "load"; });
    EXPECT_THAT(load["adUnit"].get<std::string>(), HasSubstr("/"));
    EXPECT_TRUE(load["keyword"].is_string());
    const json banner = first(ads, [](const json& e) { return e["kind"] == "banner" && e["event"] == "create"; });
    EXPECT_EQ(banner["placement"], "smart-top");
    EXPECT_TRUE(banner["adUnit"].is_string());
    const json offline = first(ads, [](const json& e) { return e["kind"] == "rewarded" && e["event"] == "load-failed"; });
    EXPECT_EQ(offline["error"], "No network connection.");
    const json closed = first(ads, [](const json& e) { return e["network"] == "consent" && e["event"] == "closed"; });
    EXPECT_EQ(closed["reason"], "dismissed without consent");
    EXPECT_THAT(r["urlsOpened"], ::testing::Contains("market://details?id=com.example.skirmish"));
    EXPECT_THAT(r["androidCalls"].dump(), HasSubstr("startActivity"));
}

TEST(Report, HoldsTheStoresOwnEvents) {
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "report-store";
    std::filesystem::create_directories(dir);
    const auto prefs = dir / "prefs.db";
    std::filesystem::remove(prefs);
    std::ofstream(prefs) << std::string(5000, 'x');  // not a store: moved aside
    app::GameOptions options;
    options.prefsPath = prefs;
    test_support::Played run(options);
    ASSERT_TRUE(run.play("boot\nwait 1\n"));
    const json store = run.report()["store"];
    ASSERT_FALSE(store.empty());
    EXPECT_EQ(store[0]["event"], "moved-aside");
    EXPECT_EQ(store[0]["level"], "error");
    EXPECT_THAT(store[0]["text"].get<std::string>(), HasSubstr("moved it aside"));
}

// The statics the report prints are the host's one registry: the ad manager's, the share
// component's and the consent component's instances among them, and the next run's world
// starts every one over.
TEST(Report, HoldsEveryPublishedInstanceAndTheNextRunStartsThemOver) {
    test_support::Played run;
    ASSERT_TRUE(run.play("boot\nwait 9.5\nexpect scene Menu\n"));
    const json statics = run.report()["statics"];
    for (const char* name : {"ADManager._instance", "ShareAndRate.inst", "GDPRScript.inst", "Menu.inst"})
        EXPECT_TRUE(statics[name].is_string()) << name << " = " << statics[name];

    ASSERT_TRUE(run.host.makeWorld(1));
    const json after = app::gameStatics().all();
    for (const auto& [name, value] : after.items())
        EXPECT_TRUE(value == nullptr || value == 0 || value == false) << name << " = " << value;
}

// docs/scenarios.md names every field the report holds, and every field of a soldier, the
// player and an ad timeline entry.
TEST(Report, EveryFieldIsInTheDocs) {
    std::ifstream in(SKIRMISH_DOCS_DIR "/scenarios.md");
    const std::string doc{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::string table = doc.substr(doc.find("## The report"));
    test_support::Played run;
    ASSERT_TRUE(run.play("pref Level_No 1\nboot \"Obstacle Course Test\"\nwait 2\n"));
    const json r = run.report();
    auto documented = [&](const json& object, const std::string& what) {
        for (const auto& [key, value] : object.items())
            EXPECT_THAT(table, HasSubstr("`" + key + "`")) << what << " field " << key << " is not in the docs";
    };
    documented(r, "the report's");
    documented(r["soldiers"][0], "a soldier's");
    documented(r["player"], "the player's");
    documented(r["player"]["weapon"], "the weapon's");
    documented(r["ads"][0], "an ad entry's");
}

}  // namespace
}  // namespace sk
