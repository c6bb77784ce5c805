/*
 * Takes a daily reward calendar through claims on chosen days and checks what it grants, stores
 * and shows. The first fixture puts the component in a test world and lets it read the time from a
 * member that the tests move by hand. A claim is followed through the day it returns, the callback
 * it makes and the two values it stores. A second fixture adds the tiles and the status line of
 * the panel. The remaining tests cover the stored time format, the world's own clock and rewards
 * read from scene text.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "platform/calendar/calendar.h"
#include "platform/calendar/register_calendar.h"
#include "platform/calendar/wall_clock.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_file.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "tests/support/world_fixture.h"

namespace sk::testing {
namespace {

using namespace std::chrono;

// Local noon of a day, so a day is a day in every zone the test runs in.
SystemTime localNoon(int y, int m, int d) {
    std::tm t{};
    // tm counts years from 1900 and months from 0, so December 2026 is year 126, month 11.
    t.tm_year = y - 1900;
    t.tm_mon = m - 1;
    t.tm_mday = d;
    t.tm_hour = 12;
    // A negative value lets mktime find out whether summer time applies. The 0 from the
    // initialiser would mean standard time and could move a summer noon by an hour.
    t.tm_isdst = -1;
    return system_clock::from_time_t(std::mktime(&t));
}

class Calendar : public WorldTest {
protected:
    void SetUp() override {
        cal = &world->createEntity("Daily Rewards").addComponent<DailyRewardCalendar>();
        // Three rewards make a round of three days. The amount 0 is there for a reward that is
        // shown by its name alone.
        cal->rewards = {{"Coins", 50, "coins"}, {"Coins", 100, "coins2"}, {"Gold Bar", 0, "bar"}};
        // The lambda reads the member on each call, so a test moves time just by changing clock.
        cal->now = [this] { return clock; };
        cal->claimed = [this](int day) { claims.push_back(day); };
        clock = localNoon(2026, 12, 23);
    }

    // Not owned: the component belongs to its entity in the world.
    DailyRewardCalendar* cal = nullptr;
    SystemTime clock;
    std::vector<int> claims;
};

TEST_F(Calendar, OneClaimPerCalendarDayInOrderAndRoundAgain) {
    EXPECT_EQ(cal->claim(), 1);
    EXPECT_EQ(cal->claim(), std::nullopt);
    clock += hours(11);  // 23:00, still the same day
    // Eleven hours on it is still the same day; two more hours bring the next one. The calendar
    // day decides, not 24 hours since the last claim.
    EXPECT_FALSE(cal->canClaim());
    clock += hours(2);  // 01:00 the next day
    EXPECT_EQ(cal->claim(), 2);
    clock = localNoon(2026, 12, 27);  // days missed still give the next reward
    EXPECT_EQ(cal->claim(), 3);
    clock = localNoon(2026, 12, 28);
    // Day 3 was the last in the list, so the round starts again at day 1.
    EXPECT_EQ(cal->claim(), 1);
    EXPECT_EQ(claims, (std::vector<int>{1, 2, 3, 1}));
    // The stored number is the day last claimed, counted from 1.
    EXPECT_EQ(world->prefs().getInt(kLastRewardKey), 1);
}

TEST_F(Calendar, ClaimStateIsStoredUnderItsKeysInTheRoundTripFormat) {
    cal->claim();
    std::string stored = world->prefs().getString(kLastRewardTimeKey);
    // Only the length is compared, because the offset at the end depends on the time zone the test
    // runs in. The first 20 characters, up to the dot, are the local time and are the same
    // everywhere.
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
    // 1234500 ns is 0.0012345 s, which the seven decimal digits of the format hold exactly, so
    // nothing is lost on the way out and back.
    EXPECT_EQ(parseRoundTrip(formatRoundTrip(noonUtc + nanoseconds(1234500))), noonUtc + nanoseconds(1234500));
    // Apart from the first two, each text has one thing wrong: month 13, 30 February, a space for
    // the T, a dot without digits, hour 24, a one-digit offset hour, and text after the end.
    for (const char* bad : {"", "yesterday", "2026-13-01T00:00:00Z", "2026-02-30T00:00:00Z", "2026-12-23 12:00:00Z",
                            "2026-12-23T12:00:00.Z", "2026-12-23T24:00:00Z", "2026-12-23T12:00:00+1:00",
                            "2026-12-23T12:00:00Zjunk"})
        EXPECT_EQ(parseRoundTrip(bad), std::nullopt) << bad;
}

TEST_F(Calendar, ADamagedClaimTimeIsLoggedAndTreatedAsUnclaimed) {
    world->prefs().setInt(kLastRewardKey, 2);
    world->prefs().setString(kLastRewardTimeKey, "not a time");
    // The damaged time no longer blocks a claim, but the stored day still counts: after day 2
    // comes day 3.
    EXPECT_EQ(cal->claim(), 3);
    EXPECT_TRUE(logs->contains("not a claim time"));
}

TEST_F(Calendar, AClockSetBackGivesNoSecondReward) {
    cal->claim();
    // The stored claim now lies three days ahead. A claim needs a later day than the stored one,
    // not merely a different one.
    clock = localNoon(2026, 12, 20);
    EXPECT_EQ(cal->claim(), std::nullopt);
}

TEST_F(Calendar, NoRewardsNoClaimAndAStoredDayOutsideTheListStartsOver) {
    // Day 9 is outside the list of three, so the next day is 1.
    world->prefs().setInt(kLastRewardKey, 9);
    EXPECT_EQ(cal->nextDay(), 1);
    cal->rewards.clear();
    EXPECT_EQ(cal->claim(), std::nullopt);
    EXPECT_TRUE(claims.empty());
}

// The panel a player reads: every tile its day's amount and picture, the days of this round
// claimed, today's day marked, and a line that says what waits or when the next comes.
class CalendarPanel : public Calendar {
protected:
    void SetUp() override {
        // The base fixture has to run first, since it creates the calendar that the tiles and the
        // status line hang from.
        Calendar::SetUp();
        Entity& panel = cal->entity();
        for (int d = 1; d <= 3; ++d) {
            Entity& tile = world->createEntity("Day " + std::to_string(d), &panel.transform());
            world->createEntity("Amount", &tile.transform()).addComponent<Text>();
            world->createEntity("Picture", &tile.transform()).addComponent<Image>();
            // The calendar finds these children by name and switches them on or off as marks, so
            // the names have to match.
            world->createEntity("Claimed", &tile.transform());
            world->createEntity("Today", &tile.transform());
            cal->dayTiles.emplace_back(&tile);
        }
        status = &world->createEntity("Status", &panel.transform()).addComponent<Text>();
        cal->status = status;
    }
    // Per day: 'c' claimed, 't' today, '.' neither.
    std::string marks() {
        std::string out;
        for (auto& tile : cal->dayTiles) {
            // activeSelf reads the mark's own switch, whatever the state of its parents. A day
            // that is both claimed and today's gives a capital 'C'.
            bool claimed = tile->transform().find("Claimed")->entity().activeSelf();
            bool today = tile->transform().find("Today")->entity().activeSelf();
            out += claimed && today ? 'C' : claimed ? 'c' : today ? 't' : '.';
        }
        return out;
    }
    Text* status = nullptr;
};

TEST_F(CalendarPanel, ShowsTheRoundsClaimedDaysTodayAndWhatComesNext) {
    cal->showDays();
    EXPECT_EQ(marks(), "t..");
    EXPECT_EQ(status->text, "Day 1: 50 Coins waiting");
    auto& day3 = *cal->dayTiles[2];
    // With the amount 0 the tile shows only the unit, not "0 Gold Bar".
    EXPECT_EQ(day3.transform().find("Amount")->entity().getComponent<Text>()->text, "Gold Bar");
    EXPECT_EQ(day3.transform().find("Picture")->entity().getComponent<Image>()->sprite, "bar");

    cal->claim();
    EXPECT_EQ(marks(), "C..");
    EXPECT_EQ(status->text, "Claimed today. Day 2 comes tomorrow");
    // A refused claim must leave the status line as it was.
    EXPECT_EQ(cal->claim(), std::nullopt);
    EXPECT_EQ(status->text, "Claimed today. Day 2 comes tomorrow");

    for (int d = 2; d <= 3; ++d) {
        clock += hours(24);
        cal->claim();
    }
    EXPECT_EQ(marks(), "ccC");
    clock += hours(24);
    // The day after the last reward clears the old round's marks, even before anything is claimed.
    cal->showDays();
    EXPECT_EQ(marks(), "t..") << "a new round";
}

TEST_F(CalendarPanel, OpeningThePanelShowsTheDaysAsTheyStandWithoutTheLastRewardsNotice) {
    Entity& notice = world->createEntity("Reward", &cal->entity().transform());
    cal->rewardPanel = &notice;
    cal->claim();
    notice.setActive(true);  // as the game's hook leaves it
    cal->entity().setActive(false);
    clock += hours(24);
    // Nothing calls showDays here: switching the panel back on must by itself refresh the tiles
    // and hide the old notice.
    cal->entity().setActive(true);
    EXPECT_FALSE(notice.activeSelf());
    EXPECT_EQ(marks(), "ct.");
    EXPECT_EQ(status->text, "Day 2: 100 Coins waiting");
}

TEST(CalendarClock, TheWorldsWallClockCanBeMovedOn) {
    World world;
    auto& daily = world.createEntity("Daily").addComponent<DailyRewardCalendar>();
    daily.rewards = {{"Coins", 5, "c"}};
    const SystemTime noon = localNoon(2026, 6, 15);
    // This calendar has no now of its own, so it reads the world's WallClock.
    world.service<WallClock>().setSource([noon] { return noon; });
    EXPECT_EQ(daily.claim(), 1);
    EXPECT_EQ(daily.claim(), std::nullopt);
    // 13 hours after noon is 01:00 the next day. The list has one reward, so the round is back at
    // day 1.
    world.service<WallClock>().advance(hours(13));
    EXPECT_EQ(daily.claim(), 1) << "the next day, round again";
}

TEST(CalendarTypes, RewardsAuthorFromData) {
    World world;
    // The component type has to be registered before the scene text that names it is loaded.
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
    // A word where a number belongs must fail the load, and the message must name the field so
    // that the author can find it.
    Status bad = loadSceneText(other, R"({"entities": [{"name": "Daily", "components": [{"type": "DailyRewardCalendar",
        "fields": {"rewards": [{"unit": "Coins", "amount": "lots"}]}}]}]})",
                               "calendar scene");
    EXPECT_FALSE(bad);
    EXPECT_NE(bad.message().find("amount"), std::string::npos) << bad.message();
}

}  // namespace
}  // namespace sk::testing
