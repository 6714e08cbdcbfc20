#pragma once
#include <filesystem>

#include "core/Result.h"

namespace vuro {

// The user's consent to read the calendars. The desktop has no prompt for this, so the
// program keeps the answer itself: a small private file in its data folder.
class CalendarConsent {
 public:
  static std::filesystem::path file();
  // True only when the file is there and says so; anything unreadable counts as not asked.
  static bool given();
  static Result<void> give();
};

}  // namespace vuro
