#include "platform/calendar/calendar.h"

#include "platform/core/log.h"
#include "platform/core/world.h"

namespace sk {

SystemTime DailyRewardCalendar::clockNow() const { return now ? now() : std::chrono::system_clock::now(); }

int DailyRewardCalendar::lastClaimedDay() const { return world().prefs().getInt(kLastRewardKey, 0); }

std::optional<SystemTime> DailyRewardCalendar::lastClaimTime() const {
    PrefsStore& prefs = world().prefs();
    if (!prefs.hasKey(kLastRewardTimeKey)) return std::nullopt;
    std::string text = prefs.getString(kLastRewardTimeKey);
    std::optional<SystemTime> t = parseRoundTrip(text);
    if (!t) world().log().warning("Daily rewards " + entity().path() + ": \"" + std::string(kLastRewardTimeKey) +
                                  "\" holds \"" + text + "\", not a claim time; treating the reward as unclaimed");
    return t;
}

bool DailyRewardCalendar::canClaim() const {
    if (rewards.empty()) return false;
    std::optional<SystemTime> last = lastClaimTime();
    // A later calendar day only: a clock set back does not hand out a second reward.
    return !last || localDateKey(clockNow()) > localDateKey(*last);
}

int DailyRewardCalendar::nextDay() const {
    if (rewards.empty()) return 0;
    int last = lastClaimedDay();
    int n = static_cast<int>(rewards.size());
    return last >= 1 && last < n ? last + 1 : 1;
}

const DailyReward* DailyRewardCalendar::reward(int day) const {
    if (day < 1 || day > static_cast<int>(rewards.size())) return nullptr;
    return &rewards[static_cast<std::size_t>(day - 1)];
}

std::optional<int> DailyRewardCalendar::claim() {
    if (!canClaim()) return std::nullopt;
    int day = nextDay();
    PrefsStore& prefs = world().prefs();
    prefs.setInt(kLastRewardKey, day);
    prefs.setString(kLastRewardTimeKey, formatRoundTrip(clockNow()));
    onRewardClaimed(day);
    return day;
}

void DailyRewardCalendar::onRewardClaimed(int day) {
    if (claimed) claimed(day);
}

}  // namespace sk
