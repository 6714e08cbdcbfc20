#include "notes/Meeting.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "core/Unicode.h"
#include "notes/WebLinks.h"

namespace vuro {
namespace {

constexpr const char* kZoomDomain = "zoom.us";
constexpr const char* kMeetHost = "meet.google.com";
constexpr const char* kTeamsHosts[] = {"teams.microsoft.com", "teams.live.com"};

std::string lower(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool startsWith(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }
bool endsWith(const std::string& text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Addresses come as "mailto:" in any case ("MAILTO:" from some servers).
bool isMailto(const std::string& address) { return address.size() >= 7 && lower(address.substr(0, 7)) == "mailto:"; }

std::string wholeSeconds(double seconds) {
  double truncated = std::trunc(seconds);
  if (!std::isfinite(truncated)) return "0";
  // Beyond what a 64-bit integer holds, a date from the calendar is still given in full.
  if (std::abs(truncated) >= 9223372036854775808.0) {
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.0f", truncated);
    return buffer;
  }
  return std::to_string(static_cast<long long>(truncated));
}

}  // namespace

std::optional<Meeting> Meeting::fromEvent(const CalendarEvent& event) {
  const CalendarAttendee* me = nullptr;
  for (const auto& attendee : event.attendees) {
    if (attendee.isUser) {
      me = &attendee;
      break;
    }
  }
  if (event.allDay || event.cancelled) return std::nullopt;
  if (me && me->status == CalendarAttendee::Status::declined) return std::nullopt;

  Meeting meeting;
  meeting.id = event.uid + "@" + wholeSeconds(event.start.secondsSince1970());
  meeting.title = unicode::trimmed(event.title);
  meeting.start = event.start;
  meeting.end = event.end;
  for (const auto& attendee : event.attendees) {
    if (attendee.isUser || attendee.kind == CalendarAttendee::Kind::room ||
        attendee.kind == CalendarAttendee::Kind::resource) {
      continue;
    }
    std::string name = unicode::trimmed(attendee.name);
    if (!name.empty()) {
      meeting.attendees.push_back(std::move(name));
    } else if (isMailto(attendee.address)) {
      meeting.attendees.push_back(attendee.address.substr(7));
    }
  }
  meeting.link = videoLink({event.url, event.location, event.description});
  return meeting;
}

std::optional<std::string> Meeting::videoLink(const std::vector<std::string>& texts) {
  for (const auto& text : texts) {
    for (auto& link : weblinks::find(text)) {
      if (service(link)) return link;
    }
  }
  return std::nullopt;
}

std::optional<std::string> Meeting::service(const std::string& url) {
  auto parts = weblinks::split(url);
  if (!parts || (parts->scheme != "https" && parts->scheme != "http")) return std::nullopt;
  std::string host = lower(parts->host);
  if (host.empty()) return std::nullopt;
  const std::string& path = parts->path;
  if (host == kZoomDomain || endsWith(host, std::string(".") + kZoomDomain)) {
    if (startsWith(path, "/j/") || startsWith(path, "/my/") || startsWith(path, "/w/")) return "Zoom";
    return std::nullopt;
  }
  if (host == kMeetHost) {
    if (path.size() > 1) return "Google Meet";
    return std::nullopt;
  }
  for (const char* teams : kTeamsHosts) {
    if (host == teams) {
      if (startsWith(path, "/l/meetup-join/") || startsWith(path, "/meet/")) return "Teams";
      return std::nullopt;
    }
  }
  return std::nullopt;
}

std::string Meeting::people() const {
  const auto& a = attendees;
  switch (a.size()) {
    case 0: return {};
    case 1: return a[0];
    case 2: return a[0] + " and " + a[1];
    case 3: return a[0] + ", " + a[1] + " and " + a[2];
    default: return a[0] + ", " + a[1] + " and " + std::to_string(a.size() - 2) + " more";
  }
}

}  // namespace vuro
