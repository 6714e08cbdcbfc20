#pragma once
#include <optional>
#include <string>
#include <vector>

#include "core/Date.h"
#include "platform/Calendar.h"

namespace vuro {

// One meeting of today, as the notes list and the reminders show it.
struct Meeting {
  std::string id;  // the event's identifier, "@", the start in whole seconds since 1970
  std::string title;
  Date start;
  Date end;
  std::vector<std::string> attendees;  // the other participants' display names
  std::optional<std::string> link;     // the first video-call link found

  bool operator==(const Meeting&) const = default;

  // Nothing for an all-day, cancelled or declined event.
  static std::optional<Meeting> fromEvent(const CalendarEvent& event);
  // The first recognized video-call link in the texts, searched in order.
  static std::optional<std::string> videoLink(const std::vector<std::string>& texts);
  // "Zoom", "Google Meet" or "Teams"; nothing for any other link.
  static std::optional<std::string> service(const std::string& url);
  // The attendees as one short text: "Ann and Bob", "Ann, Bob and 2 more".
  std::string people() const;
};

}  // namespace vuro
