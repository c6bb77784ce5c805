/*
 * Adds the calendar component to a type registry under a string name separate from the C++
 * identifier.
 */
#include "platform/calendar/register_calendar.h"

#include "platform/calendar/calendar.h"
#include "platform/core/field_codecs.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace sk {

void registerCalendarTypes(TypeRegistry& types) { types.add<DailyRewardCalendar>("DailyRewardCalendar"); }

}  // namespace sk
