#pragma once
// The daily-reward calendar: one reward per calendar day, taken in order (day 1, 2, ...
// and round again after the last). Its claim state lives in the prefs store under
// "LastReward" (the last claimed day, an integer) and "LastRewardTime" (the claim time,
// round-trip format). A day's reward can be claimed once; the next one on a later local
// calendar day.
//
// The game hooks the claim through onRewardClaimed (override) or `claimed` (a callback);
// the panel, image and text are there for it to fill.

#include <functional>
#include <optional>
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

    std::function<void(int day)> claimed;  // the claim callback
    std::function<SystemTime()> now;       // the wall clock; the system's when empty

    int lastClaimedDay() const;                 // 0 before the first claim
    std::optional<SystemTime> lastClaimTime() const;
    bool canClaim() const;
    int nextDay() const;                        // the day a claim now would take
    const DailyReward* reward(int day) const;   // null outside 1..rewards.size()

    // Claims the next day's reward and reports it; empty when today's claim is used up or
    // there are no rewards.
    std::optional<int> claim();

    template <class T>
    static void describe(FieldTable<T>& t) {
        t.field("rewards", &T::rewards)
            .field("rewardPanel", &T::rewardPanel)
            .field("rewardImage", &T::rewardImage)
            .field("rewardText", &T::rewardText);
    }

protected:
    virtual void onRewardClaimed(int day);

private:
    SystemTime clockNow() const;
};

}  // namespace sk
