#pragma once
// The one way the game adds to "Cash", and the word that it changed. A room that pays
// cash where the menu cannot see it (the share component's social-link reward) announces
// it; the menu listens and shows the new balance. Neither knows the other.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/world.h"

namespace sk {
class Component;
class PrefsStore;
}  // namespace sk

namespace game {

// Adds to "Cash" and returns the new balance. The store holds 32 bits; a sum past either
// end stops at that end, so a big reward never wraps a rich player into debt.
std::int32_t addCash(sk::PrefsStore& prefs, std::int64_t amount);
// The same, and one information line per credit so the books can be redone from the log:
// "Cash +550 (mission reward) = 1200", "Cash -500 (purchase) = 700". Every credit of the
// game goes through here, with a short reason.
std::int32_t addCash(sk::World& world, std::int64_t amount, std::string_view reason);

// "Cash" has changed: whoever shows it reads it again. One per world.
class CashChanged : public sk::WorldService {
public:
    explicit CashChanged(sk::World&) {}

    // `refresh` runs at every announcement for as long as `listener` lives.
    void listen(sk::Component& listener, std::function<void()> refresh);
    void announce();

private:
    struct Listener {
        sk::Ref<sk::Component> owner;
        std::function<void()> refresh;
    };
    std::vector<Listener> listeners_;
};

}  // namespace game
