#pragma once
// Registers the calendar's component type: DailyRewardCalendar.

namespace sk {

class TypeRegistry;

void registerCalendarTypes(TypeRegistry& types);

}  // namespace sk
