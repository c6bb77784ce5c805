#pragma once
// The daily-reward calendar: one reward per calendar day, taken in order (day 1, 2, ...
// and round again after the last). Its claim state lives in the prefs store under
// "LastReward" (the last claimed day, an integer) and "LastRewardTime" (the claim time,
// round-trip format). The day rules (docs/daily_rewards.md):
//   - one claim per local calendar day; the next one from local midnight on;
//   - a claim takes the day after the last claimed one, day 1 again after the last day;
//   - a missed day is not lost and does not start the round over: the next claim simply
//     takes the next day in order;
//   - a clock set back gives nothing until a later day than the last claim's comes.
//
// The calendar sits on its panel and shows the days on it: each entry of `dayTiles` gets
// its day's reward in the children "Amount" (a label) and "Picture" (an image), and its
// children "Claimed" and "Today" are shown on the days claimed in this round and on
// today's day. `status` says whether today's reward waits or when the next one comes.
//
// The game hooks the claim through onRewardClaimed (override) or `claimed` (a callback);
// the reward panel, image and text are there for it to fill.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/calendar/daily_reward.h"
#include "platform/calendar/round_trip_time.h"
#include "platform/core/component.h"
#include "platform/core/reflect.h"

namespace sk {

class Image;
class Text;

inline constexpr const char* kLastRewardKey = "LastReward";
inline constexpr const char* kLastRewardTimeKey = "LastRewardTime";

class DailyRewardCalendar : public Component {
public:
    std::vector<DailyReward> rewards;  // day 1 first
    Ref<Entity> rewardPanel;
    Ref<Image> rewardImage;
    Ref<Text> rewardText;
    std::vector<Ref<Entity>> dayTiles;  // day 1 first
    Ref<Text> status;

    std::function<void(int day)> claimed;  // the claim callback
    std::function<SystemTime()> now;       // the wall clock; the world's WallClock when empty

    int lastClaimedDay() const;                 // 0 before the first claim
    std::optional<SystemTime> lastClaimTime() const;
    bool canClaim() const;
    int nextDay() const;                        // the day a claim now would take
    const DailyReward* reward(int day) const;   // null outside 1..rewards.size()
    // The day that counts as today's: the one waiting to be claimed, or the one claimed
    // today. 0 without rewards.
    int today() const;

    // Claims the next day's reward and reports it; empty when today's claim is used up or
    // there are no rewards. The panel shows the new state either way.
    std::optional<int> claim();
    // Brings the day tiles and the status line up to date.
    void showDays();

    // Each time the panel opens: the days as they stand, the last reward's notice gone.
    void onEnable() override;

    template <class T>
    static void describe(FieldTable<T>& t) {
        t.field("rewards", &T::rewards)
            .field("rewardPanel", &T::rewardPanel)
            .field("rewardImage", &T::rewardImage)
            .field("rewardText", &T::rewardText)
            .field("dayTiles", &T::dayTiles)
            .field("status", &T::status);
    }

protected:
    virtual void onRewardClaimed(int day);

private:
    SystemTime clockNow() const;
    std::string statusLine() const;
};

}  // namespace sk
