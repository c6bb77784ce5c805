/*
 * Hands out one reward per local calendar day and paints the result on the day tiles. Two prefs
 * entries, the last claimed day and the time of that claim, hold the progress; canClaim, nextDay
 * and today work their answers out afresh from these, the clock and the rewards list. claim
 * checks, writes both entries, calls the hook and redraws through showDays, which asks the same
 * queries and so must run after the entries change.
 */
#include "platform/calendar/calendar.h"

#include "platform/calendar/wall_clock.h"
#include "platform/core/log.h"
#include "platform/core/entity.h"
#include "platform/core/world.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace sk {

// The claim check and the stored claim time both come through here, so they follow the same
// source.
SystemTime DailyRewardCalendar::clockNow() const { return now ? now() : world().service<WallClock>().now(); }

int DailyRewardCalendar::lastClaimedDay() const { return world().prefs().getInt(kLastRewardKey, 0); }

std::optional<SystemTime> DailyRewardCalendar::lastClaimTime() const {
    PrefsStore& prefs = world().prefs();
    if (!prefs.hasKey(kLastRewardTimeKey)) return std::nullopt;
    std::string text = prefs.getString(kLastRewardTimeKey);
    std::optional<SystemTime> t = parseRoundTrip(text);
    // Unreadable text counts as no claim time, but the stored day number still stands: with day 3
    // stored, the next claim takes day 4, not day 1.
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
    // With 7 rewards, a stored 3 gives 4 and a stored 7 gives 1. A stored day outside the list,
    // such as 0 or 9, also gives 1.
    return last >= 1 && last < n ? last + 1 : 1;
}

const DailyReward* DailyRewardCalendar::reward(int day) const {
    if (day < 1 || day > static_cast<int>(rewards.size())) return nullptr;
    // Points into `rewards`, so it holds only until that vector changes.
    return &rewards[static_cast<std::size_t>(day - 1)];
}

int DailyRewardCalendar::today() const {
    if (rewards.empty()) return 0;
    return canClaim() ? nextDay() : lastClaimedDay();
}

std::optional<int> DailyRewardCalendar::claim() {
    if (!canClaim()) {
        showDays();
        return std::nullopt;
    }
    // Must be read before the store below: nextDay works from the same entry and would then give
    // the day after.
    int day = nextDay();
    PrefsStore& prefs = world().prefs();
    prefs.setInt(kLastRewardKey, day);
    prefs.setString(kLastRewardTimeKey, formatRoundTrip(clockNow()));
    world().log().info("Daily rewards: day " + std::to_string(day) + " claimed");
    // Runs once both entries are stored and before the redraw, so hooked code already sees the new
    // last claimed day.
    onRewardClaimed(day);
    showDays();
    return day;
}

void DailyRewardCalendar::onEnable() {
    if (rewardPanel) rewardPanel->setActive(false);
    showDays();
}

namespace {
Entity* child(Entity& tile, std::string_view name) {
    Transform* t = tile.transform().find(name);
    return t ? &t->entity() : nullptr;
}
void show(Entity* e, bool on) {
    if (e) e->setActive(on);
}
std::string rewardWords(const DailyReward& r) {
    // 50 and "Coins" give "50 Coins"; an amount below 1 leaves the unit text alone.
    return r.amount >= 1 ? std::to_string(r.amount) + " " + r.unit : r.unit;
}
}  // namespace

std::string DailyRewardCalendar::statusLine() const {
    if (rewards.empty()) return "No rewards today";
    if (canClaim()) {
        int day = nextDay();
        // The dereference holds because canClaim is false without rewards and nextDay stays within
        // 1..rewards.size().
        return "Day " + std::to_string(day) + ": " + rewardWords(*reward(day)) + " waiting";
    }
    return "Claimed today. Day " + std::to_string(nextDay()) + " comes tomorrow";
}

void DailyRewardCalendar::showDays() {
    const int n = static_cast<int>(rewards.size());
    const bool claimable = canClaim();
    const int last = lastClaimedDay();
    const int todays = today();
    // A claim that starts the next round leaves the last round's days behind.
    const int claimedThrough = claimable && nextDay() == 1 ? 0 : std::min(last, n);
    for (int d = 1; d <= static_cast<int>(dayTiles.size()); ++d) {
        Entity* tile = dayTiles[static_cast<std::size_t>(d - 1)].get();
        if (!tile) continue;
        // Null when there are more tiles than rewards; such a tile gets an empty label and keeps
        // its picture.
        const DailyReward* r = reward(d);
        if (Entity* amount = child(*tile, "Amount"))
            if (Text* label = amount->getComponent<Text>()) label->text = r ? rewardWords(*r) : std::string();
        if (Entity* picture = child(*tile, "Picture"))
            if (Image* image = picture->getComponent<Image>(); image && r) image->sprite = r->picture;
        show(child(*tile, "Claimed"), d <= claimedThrough);
        show(child(*tile, "Today"), d == todays);
    }
    if (status) status->text = statusLine();
}

void DailyRewardCalendar::onRewardClaimed(int day) {
    // An override replaces this call, so `claimed` then fires only if the override calls the base.
    if (claimed) claimed(day);
}

}  // namespace sk
