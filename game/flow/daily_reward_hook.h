#pragma once
// The menu's daily-reward calendar as the game extends it: a claimed day pays its amount
// into "Cash", refreshes the menu's cash label and says what was won. Its panel's two
// buttons call Calendar_Function: "Claim" takes today's reward (a second claim on the same
// day pays nothing, and the panel says when the next one comes), "Close" hides the panel
// (`DailyCoins`, the entity the calendar sits on) and leaves the main panel as it is.

#include <string>

#include "platform/calendar/calendar.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"

namespace sk {
class AudioSource;
}

namespace game {

class DailyCoinsCalendar : public sk::DailyRewardCalendar {
public:
    sk::Ref<sk::AudioSource> BTS;  // the menu's click

    void Calendar_Function(const std::string& key);

    template <class T>
    static void describe(sk::FieldTable<T>& t) {
        sk::DailyRewardCalendar::describe(t);
        t.field("BTS", &T::BTS);
    }

protected:
    void onRewardClaimed(int day) override;
};

}  // namespace game
