#pragma once

namespace vuro {

// Whether the program may read the user's calendars.
enum class CalendarAccess { notAsked, denied, granted };

}  // namespace vuro
