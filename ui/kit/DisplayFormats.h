#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Date.h"

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class Calendar;
class DateFormat;
class Locale;
class TimeZone;
U_NAMESPACE_END

namespace vuro {

// Dates, times and numbers on screen, in the user's locale and time zone. Building ICU
// formatters costs hundreds of microseconds, so one instance keeps them for the window's life.
class DisplayFormats {
 public:
  // A calendar day in the display time zone; orders and compares like the date it names.
  struct Day {
    std::int32_t year = 0, month = 0, day = 0;
    auto operator<=>(const Day&) const = default;
    // yyyy-mm-dd, the key that tells two days apart whatever their titles.
    std::string key() const;
  };

  // The user's locale and time zone (ICU's defaults).
  DisplayFormats();
  // A fixed locale ("en_US", "de_DE") and time zone ("Europe/Berlin"), for tests and renders.
  DisplayFormats(const std::string& locale, const std::string& timeZone);
  ~DisplayFormats();
  DisplayFormats(const DisplayFormats&) = delete;
  DisplayFormats& operator=(const DisplayFormats&) = delete;

  Day dayOf(Date date) const;
  // The calendar day before `day` (a calendar step, never 24 hours back).
  Day dayBefore(Day day) const;
  // The start of the day after the one holding `date`, for redrawing at midnight.
  Date startOfNextDay(Date date) const;
  // Weekday, day of month and month in full, no year, in the locale's order.
  std::string dayTitle(Date date) const;
  // Hour and minute with the locale's clock (12 h with AM/PM, or 24 h).
  std::string clockTime(Date date) const;
  // The clock's times that come out widest: a two-digit hour before and after noon, so a
  // column sized to them holds every time on one line.
  std::vector<std::string> widestClockTimes() const;
  // Day of the month, abbreviated month, hour and minute, no year: "Dec 17, 2:06 PM".
  std::string dayAndTime(Date date) const;
  // A note's start: short weekday, day, short month, hour and minute, in the locale's order.
  std::string noteDate(Date date) const;
  // A running or stored length as m:ss or h:mm:ss, clamped to 0 ... kLongestRunningTime.
  static std::string runningTime(double seconds);
  static constexpr double kLongestRunningTime = 99 * 3600 + 59 * 60 + 59;
  // An integer with the locale's digit grouping: 1,234 / 1.234.
  std::string grouped(std::int64_t value) const;
  // Exactly one fraction digit with the locale's decimal mark: 1.3 / 1,3.
  std::string oneDecimal(double value) const;

 private:
  void build(const icu::Locale& locale, std::unique_ptr<icu::TimeZone> zone);

  struct Numbers;
  std::unique_ptr<icu::Calendar> m_calendar;
  std::unique_ptr<icu::DateFormat> m_dayTitle;
  std::unique_ptr<icu::DateFormat> m_clock;
  std::unique_ptr<icu::DateFormat> m_dayAndTime;
  std::unique_ptr<icu::DateFormat> m_noteDate;
  std::unique_ptr<Numbers> m_numbers;
};

}  // namespace vuro
