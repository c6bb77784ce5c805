/*
 * Pays a claimed calendar day into the player's cash, shows the prize on the panel and routes the
 * panel's button keys.
 */
#include "game/flow/daily_reward_hook.h"

#include "game/flow/menu.h"
#include "game/flow/progress.h"
#include "platform/core/world.h"
#include "platform/media/audio_source.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace game {

void DailyCoinsCalendar::onRewardClaimed(int day) {
    if (rewardPanel) rewardPanel->setActive(true);
    const sk::DailyReward* reward = this->reward(day);
    if (!reward) {
        // Nothing is paid for such a day and the base handler is not reached, though the panel is
        // already open.
        world().log().error("Daily rewards " + entity().path() + ": no reward for day " + std::to_string(day));
        return;
    }
    if (rewardImage) rewardImage->sprite = reward->picture;
    addCash(world(), reward->amount, "daily reward");
    Menu::refreshCash(world().prefs());
    // An amount below 1 drops the number: 50 with unit "Coins" gives "You got 50 Coins!", 0 gives
    // "You got Coins!".
    if (rewardText)
        rewardText->text = reward->amount >= 1 ? "You got " + std::to_string(reward->amount) + " " + reward->unit + "!"
                                               : "You got " + reward->unit + "!";
    sk::DailyRewardCalendar::onRewardClaimed(day);
}

void DailyCoinsCalendar::Calendar_Function(const std::string& key) {
    if (BTS) BTS->play();
    if (key == "Claim") claim();
    else if (key == "Close") entity().setActive(false);
}

}  // namespace game
