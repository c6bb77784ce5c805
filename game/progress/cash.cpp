/*
 * Keeps the cash balance inside 32 bits and passes on the word that it changed. The world overload
 * of addCash leaves the arithmetic to the store overload and then logs the result. Neither of them
 * announces: a caller whose change must be seen at once calls CashChanged::announce itself.
 */
#include "game/progress/cash.h"

#include <algorithm>
#include <limits>
#include <string>

#include "game/progress/keys.h"
#include "platform/core/component.h"
#include "platform/core/log.h"
#include "platform/core/prefs.h"

namespace game {

std::int32_t addCash(sk::PrefsStore& prefs, std::int64_t amount) {
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    // Widening before adding keeps the sum exact: 2147483600 + 100 makes 2147483700, which is
    // stored as 2147483647.
    std::int64_t sum = std::clamp<std::int64_t>(std::int64_t{prefs.getInt(keys::Cash)} + amount, lo, hi);
    prefs.setInt(keys::Cash, static_cast<std::int32_t>(sum));
    return static_cast<std::int32_t>(sum);
}

std::int32_t addCash(sk::World& world, std::int64_t amount, std::string_view reason) {
    std::int32_t balance = addCash(world.prefs(), amount);
    world.log().info("Cash " + std::string(amount < 0 ? "" : "+") + std::to_string(amount) + " (" + std::string(reason) +
                     ") = " + std::to_string(balance));
    return balance;
}

void CashChanged::listen(sk::Component& listener, std::function<void()> refresh) {
    // Entries of dead listeners are dropped here, at the next registration; until then announce
    // skips them.
    std::erase_if(listeners_, [](const Listener& l) { return !l.owner; });
    listeners_.push_back({&listener, std::move(refresh)});
}

void CashChanged::announce() {
    // a refresh may add a listener: call those that were there when the word came
    const std::vector<Listener> now = listeners_;
    for (const Listener& l : now)
        if (l.owner) l.refresh();
}

}  // namespace game
