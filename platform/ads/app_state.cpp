/*
 * Stands in for the system's foreground and background changes: set stores the new state and then
 * tells the subscribed handlers in order of subscription. Ids count upward and are not reused, so
 * an old id cannot reach a newer handler.
 */
#include "platform/ads/app_state.h"

#include <algorithm>

namespace sk::ads {

std::string_view toString(AppState state) {
    return state == AppState::Foreground ? "Foreground" : "Background";
}

AppStateNotifier::Subscription SimulatedAppState::subscribe(Handler handler) {
    handlers_.push_back({next_, std::move(handler)});
    return next_++;
}

void SimulatedAppState::unsubscribe(Subscription subscription) {
    std::erase_if(handlers_, [&](const Entry& e) { return e.id == subscription; });
}

void SimulatedAppState::set(AppState state) {
    current_ = state;
    // a handler may unsubscribe itself or others; work on a copy of the ids
    std::vector<Subscription> ids;
    // A handler subscribed during this call is not in the list and first hears of the next change.
    for (auto& e : handlers_) ids.push_back(e.id);
    for (Subscription id : ids) {
        auto it = std::find_if(handlers_.begin(), handlers_.end(), [&](const Entry& e) { return e.id == id; });
        if (it == handlers_.end()) continue;
        // The copy keeps the function alive while it runs, even if it unsubscribes itself and its
        // entry is erased.
        Handler h = it->handler;
        h(state);
    }
}

} // namespace sk::ads
