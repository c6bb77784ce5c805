#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "platform/calendar/calendar.h"
#include "platform/calendar/register_calendar.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_file.h"
#include "tests/support/world_fixture.h"

namespace sk::testing {
namespace {

using namespace std::chrono;

// Local noon of a day, so a day is a day in every zone the test runs in.
SystemTime localNoon(int y, int m, int d) {
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = m - 1;
    t.tm_mday = d;
    t.tm_hour = 12;
    t.tm_isdst = -1;
    return system_clock::from_time_t(std::mktime(&t));
}

class Calendar : public WorldTest {
protected:
    void SetUp() override {
        cal = &world->createEntity("Daily Rewards").addComponent<DailyRewardCalendar>();
        cal->rewards = {{"Coins", 50, "coins"}, {"Coins", 100, "coins2"}, {"Gold Bar", 0, "bar"}};
        cal->now = [this] { return clock; };
        cal->claimed = [this](int day) { claims.push_back(day); };
        clock = localNoon(2026, 12, 23);
    }

    DailyRewardCalendar* cal = nullptr;
    SystemTime clock;
    std::vector<int> claims;
};

TEST_F(Calendar, OneClaimPerCalendarDayInOrderAndRoundAgain) {
    EXPECT_EQ(cal->claim(), 1);
    EXPECT_EQ(cal->claim(), std::nullopt);
    clock += hours(11);  // 23:00, still the same day
    EXPECT_FALSE(cal->canClaim());
    clock += hours(2);  // 01:00 the next day
    EXPECT_EQ(cal->claim(), 2);
    clock = localNoon(2026, 12, 27);  // days missed still give the next reward
    EXPECT_EQ(cal->claim(), 3);
    clock = localNoon(2026, 12, 28);
    EXPECT_EQ(cal->claim(), 1);
    EXPECT_EQ(claims, (std::vector<int>{1, 2, 3, 1}));
    EXPECT_EQ(world->prefs().getInt(kLastRewardKey), 1);
}

TEST_F(Calendar, ClaimStateIsStoredUnderItsKeysInTheRoundTripFormat) {
    cal->claim();
    std::string stored = world->prefs().getString(kLastRewardTimeKey);
    EXPECT_EQ(stored.size(), std::string("2026-12-23T12:00:00.0000000+00:00").size()) << stored;
    EXPECT_EQ(stored.substr(0, 20), "2026-12-23T12:00:00.");
    EXPECT_EQ(parseRoundTrip(stored), clock);
    EXPECT_EQ(world->prefs().getInt(kLastRewardKey), 1);
}

TEST(RoundTripTime, ReadsTheFormatsItMayMeetAndRefusesTheRest) {
    SystemTime noonUtc = sys_days(year{2026} / 12 / 23) + hours(12);
    EXPECT_EQ(parseRoundTrip("2026-12-23T12:00:00.0000000Z"), noonUtc);
    EXPECT_EQ(parseRoundTrip("2026-12-23T13:30:00.0000000+01:30"), noonUtc);
    EXPECT_EQ(parseRoundTrip("2026-12-23T10:00:00-02:00"), noonUtc);
    EXPECT_EQ(parseRoundTrip("2026-12-23T12:00:00.5Z"), noonUtc + milliseconds(500));
    EXPECT_EQ(parseRoundTrip(formatRoundTrip(noonUtc + nanoseconds(1234500))), noonUtc + nanoseconds(1234500));
    for (const char* bad : {"", "yesterday", "2026-13-01T00:00:00Z", "2026-02-30T00:00:00Z", "2026-12-23 12:00:00Z",
                            "2026-12-23T12:00:00.Z", "2026-12-23T24:00:00Z", "2026-12-23T12:00:00+1:00",
                            "2026-12-23T12:00:00Zjunk"})
        EXPECT_EQ(parseRoundTrip(bad), std::nullopt) << bad;
}

TEST_F(Calendar, ADamagedClaimTimeIsLoggedAndTreatedAsUnclaimed) {
    world->prefs().setInt(kLastRewardKey, 2);
    world->prefs().setString(kLastRewardTimeKey, "not a time");
    EXPECT_EQ(cal->claim(), 3);
    EXPECT_TRUE(logs->contains("not a claim time"));
}

TEST_F(Calendar, AClockSetBackGivesNoSecondReward) {
    cal->claim();
    clock = localNoon(2026, 12, 20);
    EXPECT_EQ(cal->claim(), std::nullopt);
}

TEST_F(Calendar, NoRewardsNoClaimAndAStoredDayOutsideTheListStartsOver) {
    world->prefs().setInt(kLastRewardKey, 9);
    EXPECT_EQ(cal->nextDay(), 1);
    cal->rewards.clear();
    EXPECT_EQ(cal->claim(), std::nullopt);
    EXPECT_TRUE(claims.empty());
}

TEST(CalendarTypes, RewardsAuthorFromData) {
    World world;
    registerCalendarTypes(world.types());
    Status s = loadSceneText(world, R"({"entities": [{"name": "Daily", "components": [{"type": "DailyRewardCalendar",
        "fields": {"rewards": [{"unit": "Coins", "amount": 25, "picture": "c"}, {"unit": "Gem"}]}}]}]})",
                             "calendar scene");
    ASSERT_TRUE(s) << s.message();
    auto* cal = world.find("Daily")->getComponent<DailyRewardCalendar>();
    ASSERT_EQ(cal->rewards.size(), 2u);
    EXPECT_EQ(cal->rewards[0].amount, 25);
    EXPECT_EQ(cal->rewards[1].unit, "Gem");

    World other;
    registerCalendarTypes(other.types());
    Status bad = loadSceneText(other, R"({"entities": [{"name": "Daily", "components": [{"type": "DailyRewardCalendar",
        "fields": {"rewards": [{"unit": "Coins", "amount": "lots"}]}}]}]})",
                               "calendar scene");
    EXPECT_FALSE(bad);
    EXPECT_NE(bad.message().find("amount"), std::string::npos) << bad.message();
}

}  // namespace
}  // namespace sk::testing
