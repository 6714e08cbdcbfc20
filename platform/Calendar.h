#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/Date.h"
#include "core/Result.h"
#include "core/Signal.h"

namespace vuro {

// One participant of a calendar event, as the calendar stores it. Names and addresses come
// from other people's invitations: they may hold anything.
struct CalendarAttendee {
  enum class Kind { person, group, room, resource, unknown };
  enum class Status { unknown, pending, accepted, declined, tentative, delegated };

  std::string name;     // the common name; may be empty
  std::string address;  // the calendar address as stored ("mailto:ann@example.com", "MAILTO:...")
  Kind kind = Kind::person;
  Status status = Status::unknown;
  bool isUser = false;  // one of the user's own addresses

  bool operator==(const CalendarAttendee&) const = default;
};

// One occurrence of an event in a calendar: recurrences are already expanded, so a
// repeating event gives one of these per occurrence, with its own start.
struct CalendarEvent {
  std::string calendar;      // the calendar's identifier
  std::string uid;           // the event's identifier, shared by its occurrences and copies
  std::string recurrenceId;  // the occurrence's original start; empty for a single event
  std::string title;
  Date start;
  Date end;
  bool allDay = false;
  bool cancelled = false;
  std::string url;
  std::string location;
  std::string description;
  std::vector<CalendarAttendee> attendees;

  bool operator==(const CalendarEvent&) const = default;
};

// The user's calendars (the desktop's calendar service). Every answer and notice arrives on
// the executor the backend was made with; no call blocks its caller.
class Calendar {
 public:
  virtual ~Calendar() = default;
  // The occurrences of every enabled calendar that overlap [from, to), in no particular
  // order; a failure when the calendar service cannot be reached.
  virtual void events(Date from, Date to, std::function<void(Result<std::vector<CalendarEvent>>)> done) = 0;
  // Watches [from, to) (and new calendars); `changed` fires after every change seen there.
  // A later call replaces the range.
  virtual void watch(Date from, Date to) = 0;

  Signal<> changed;
};

}  // namespace vuro
