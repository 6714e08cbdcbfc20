// Calendar events as other people's invitations make them: every text field, the attendees,
// and the links in the address, the location and the description.
#include <fuzzer/FuzzedDataProvider.h>

#include <cctype>
#include <cmath>

#include "FuzzSupport.h"
#include "core/Unicode.h"
#include "notes/Meeting.h"
#include "notes/WebLinks.h"

using namespace vuro;

namespace {

void checkLinks(std::string_view text) {
  const auto links = weblinks::find(text);
  for (const auto& link : links) {
    auto parts = weblinks::split(link);
    VURO_FUZZ_CHECK(parts.has_value());
    std::string scheme = parts->scheme;
    for (auto& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    VURO_FUZZ_CHECK(scheme == "http" || scheme == "https");
    // A link is one word: no blank, quote or angle bracket, and it never ends a sentence.
    for (unsigned char c : link) VURO_FUZZ_CHECK(c > 0x20 && c != 0x7f && c != '"' && c != '<' && c != '>');
    const char last = link.back();
    VURO_FUZZ_CHECK(last != '.' && last != ',' && last != ';' && last != ':' && last != '!' && last != '?');
    // What follows the scheme stands in the text as written.
    const std::string rest = link.substr(link.find("://") + 3);
    VURO_FUZZ_CHECK(text.find(rest) != std::string_view::npos);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  CalendarEvent event;
  event.calendar = in.ConsumeRandomLengthString(64);
  event.uid = in.ConsumeRandomLengthString(64);
  event.recurrenceId = in.ConsumeRandomLengthString(32);
  event.title = in.ConsumeRandomLengthString(256);
  event.start = Date{in.ConsumeFloatingPoint<double>()};
  event.end = Date{in.ConsumeFloatingPoint<double>()};
  event.allDay = in.ConsumeBool();
  event.cancelled = in.ConsumeBool();
  const int attendees = in.ConsumeIntegralInRange(0, 8);
  for (int i = 0; i < attendees; ++i) {
    CalendarAttendee a;
    a.name = in.ConsumeRandomLengthString(64);
    a.address = in.ConsumeRandomLengthString(64);
    a.kind = static_cast<CalendarAttendee::Kind>(in.ConsumeIntegralInRange(0, 4));
    a.status = static_cast<CalendarAttendee::Status>(in.ConsumeIntegralInRange(0, 5));
    a.isUser = in.ConsumeBool();
    event.attendees.push_back(std::move(a));
  }
  event.url = in.ConsumeRandomLengthString(256);
  event.location = in.ConsumeRandomLengthString(512);
  event.description = in.ConsumeRemainingBytesAsString();

  checkLinks(event.url);
  checkLinks(event.location);
  checkLinks(event.description);

  auto meeting = Meeting::fromEvent(event);
  bool declined = false;
  for (const auto& a : event.attendees)
    if (a.isUser) {
      declined = a.status == CalendarAttendee::Status::declined;
      break;
    }
  VURO_FUZZ_CHECK(meeting.has_value() == (!event.allDay && !event.cancelled && !declined));
  if (!meeting) return 0;
  VURO_FUZZ_CHECK(meeting->title == unicode::trimmed(event.title));
  VURO_FUZZ_CHECK(meeting->id.rfind(event.uid + "@", 0) == 0);
  VURO_FUZZ_CHECK(meeting->attendees.size() <= event.attendees.size());
  if (meeting->link) {
    VURO_FUZZ_CHECK(Meeting::service(*meeting->link).has_value());
    VURO_FUZZ_CHECK(meeting->link == Meeting::videoLink({event.url, event.location, event.description}));
  }
  (void)meeting->people();
  return 0;
}
