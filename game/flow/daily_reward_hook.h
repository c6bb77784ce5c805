#pragma once
// The menu's daily-reward calendar as the game extends it: a claimed day pays its amount
// into "Cash", refreshes the menu's cash label and says what was won.

#include "platform/calendar/calendar.h"
#include "platform/core/reflect.h"

namespace game {

class DailyCoinsCalendar : public sk::DailyRewardCalendar {
public:
    template <class T>
    static void describe(sk::FieldTable<T>& t) {
        sk::DailyRewardCalendar::describe(t);
    }

protected:
    void onRewardClaimed(int day) override;
};

}  // namespace game
