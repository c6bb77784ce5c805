/*
 * Runs delayed calls whose time has come, in a fixed order.
 */
#include "platform/ads/sim_scripts.h"

#include <algorithm>

namespace sk::ads {

void DueCalls::runDue(double now) {
    std::vector<Call> due;
    auto split = std::stable_partition(calls_.begin(), calls_.end(), [&](const Call& c) { return c.due > now; });
    // Due calls leave calls_ before any runs, since a running one may append through at().
    due.assign(std::make_move_iterator(split), std::make_move_iterator(calls_.end()));
    calls_.erase(split, calls_.end());
    std::sort(due.begin(), due.end(), [](const Call& a, const Call& b) { return a.due != b.due ? a.due < b.due : a.seq < b.seq; });
    for (Call& c : due) c.fn();
}

} // namespace sk::ads
