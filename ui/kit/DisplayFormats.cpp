#include "ui/kit/DisplayFormats.h"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/Note.h"

namespace vuro {
namespace {

std::string utf8(const icu::UnicodeString& u) {
  std::string out;
  u.toUTF8String(out);
  return out;
}

UDate udate(Date d) { return d.secondsSince1970() * 1000.0; }

std::unique_ptr<icu::DateFormat> fromSkeleton(const char* skeleton, const icu::Locale& locale,
                                              icu::DateTimePatternGenerator& generator, const icu::TimeZone& zone) {
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString pattern = generator.getBestPattern(icu::UnicodeString(skeleton), status);
  std::unique_ptr<icu::DateFormat> format;
  if (U_SUCCESS(status)) format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
  if (!format || U_FAILURE(status)) {
    // Without the locale's data the medium styles still give a readable date and time.
    if (skeleton[0] == 'E')
      format.reset(icu::DateFormat::createDateInstance(icu::DateFormat::kFull, locale));
    else if (skeleton[0] == 'M')
      format.reset(icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, locale));
    else
      format.reset(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, locale));
  }
  if (format) format->setTimeZone(zone);
  return format;
}

}  // namespace

struct DisplayFormats::Numbers {
  icu::number::LocalizedNumberFormatter grouped;
  icu::number::LocalizedNumberFormatter oneDecimal;
};

std::string DisplayFormats::Day::key() const {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", year, month, day);
  return buffer;
}

DisplayFormats::DisplayFormats() {
  build(icu::Locale::getDefault(), std::unique_ptr<icu::TimeZone>(icu::TimeZone::createDefault()));
}

DisplayFormats::DisplayFormats(const std::string& locale, const std::string& timeZone) {
  build(icu::Locale::createCanonical(locale.c_str()),
        std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZone))));
}

DisplayFormats::~DisplayFormats() = default;

void DisplayFormats::build(const icu::Locale& locale, std::unique_ptr<icu::TimeZone> zone) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::DateTimePatternGenerator> generator(
      icu::DateTimePatternGenerator::createInstance(locale, status));
  if (U_SUCCESS(status) && generator) {
    m_dayTitle = fromSkeleton("EEEEdMMMM", locale, *generator, *zone);
    m_clock = fromSkeleton("jmm", locale, *generator, *zone);
    m_dayAndTime = fromSkeleton("MMMdjmm", locale, *generator, *zone);
    m_noteDate = fromSkeleton("EEEdMMMjmm", locale, *generator, *zone);
  } else {
    m_dayTitle.reset(icu::DateFormat::createDateInstance(icu::DateFormat::kFull, locale));
    m_clock.reset(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, locale));
    m_dayAndTime.reset(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, locale));
    m_noteDate.reset(icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, locale));
    if (m_noteDate) m_noteDate->setTimeZone(*zone);
    if (m_dayTitle) m_dayTitle->setTimeZone(*zone);
    if (m_clock) m_clock->setTimeZone(*zone);
    if (m_dayAndTime) m_dayAndTime->setTimeZone(*zone);
  }
  status = U_ZERO_ERROR;
  m_calendar.reset(icu::Calendar::createInstance(zone.release(), locale, status));
  auto base = icu::number::NumberFormatter::withLocale(locale);
  m_numbers = std::make_unique<Numbers>(Numbers{
      base.precision(icu::number::Precision::integer()).grouping(UNUM_GROUPING_AUTO),
      base.precision(icu::number::Precision::fixedFraction(1)).grouping(UNUM_GROUPING_AUTO)});
}

DisplayFormats::Day DisplayFormats::dayOf(Date date) const {
  UErrorCode status = U_ZERO_ERROR;
  m_calendar->setTime(udate(date), status);
  Day d;
  d.year = m_calendar->get(UCAL_EXTENDED_YEAR, status);
  d.month = m_calendar->get(UCAL_MONTH, status) + 1;
  d.day = m_calendar->get(UCAL_DATE, status);
  return d;
}

DisplayFormats::Day DisplayFormats::dayBefore(Day day) const {
  UErrorCode status = U_ZERO_ERROR;
  m_calendar->clear();
  m_calendar->set(UCAL_EXTENDED_YEAR, day.year);
  m_calendar->set(UCAL_MONTH, day.month - 1);
  m_calendar->set(UCAL_DATE, day.day);
  m_calendar->set(UCAL_HOUR_OF_DAY, 12);
  m_calendar->add(UCAL_DATE, -1, status);
  Day d;
  d.year = m_calendar->get(UCAL_EXTENDED_YEAR, status);
  d.month = m_calendar->get(UCAL_MONTH, status) + 1;
  d.day = m_calendar->get(UCAL_DATE, status);
  return d;
}

Date DisplayFormats::startOfNextDay(Date date) const {
  UErrorCode status = U_ZERO_ERROR;
  m_calendar->setTime(udate(date), status);
  m_calendar->set(UCAL_HOUR_OF_DAY, 0);
  m_calendar->set(UCAL_MINUTE, 0);
  m_calendar->set(UCAL_SECOND, 0);
  m_calendar->set(UCAL_MILLISECOND, 0);
  m_calendar->add(UCAL_DATE, 1, status);
  UDate next = m_calendar->getTime(status);
  if (U_FAILURE(status)) return Date{date.secondsSinceReference + 86400};
  return Date{next / 1000.0 - kReferenceDateOffset};
}

std::string DisplayFormats::dayTitle(Date date) const {
  icu::UnicodeString out;
  if (m_dayTitle) m_dayTitle->format(udate(date), out);
  return utf8(out);
}

std::string DisplayFormats::clockTime(Date date) const {
  icu::UnicodeString out;
  if (m_clock) m_clock->format(udate(date), out);
  return utf8(out);
}

std::vector<std::string> DisplayFormats::widestClockTimes() const {
  std::vector<std::string> times;
  if (!m_calendar || !m_clock) return times;
  std::unique_ptr<icu::Calendar> calendar(m_calendar->clone());
  for (int hour : {10, 22}) {
    UErrorCode status = U_ZERO_ERROR;
    calendar->clear();
    calendar->set(2001, UCAL_JANUARY, 1, hour, 58);
    UDate at = calendar->getTime(status);
    if (U_FAILURE(status)) continue;
    icu::UnicodeString out;
    m_clock->format(at, out);
    times.push_back(utf8(out));
  }
  return times;
}

std::string DisplayFormats::dayAndTime(Date date) const {
  icu::UnicodeString out;
  if (m_dayAndTime) m_dayAndTime->format(udate(date), out);
  return utf8(out);
}

std::string DisplayFormats::noteDate(Date date) const {
  icu::UnicodeString out;
  if (m_noteDate) m_noteDate->format(udate(date), out);
  return utf8(out);
}

std::string DisplayFormats::runningTime(double seconds) {
  // A wall clock set back or a damaged stored duration never shows a negative or absurd time.
  if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
  return Note::clock(std::min(seconds, kLongestRunningTime));
}

std::string DisplayFormats::grouped(std::int64_t value) const {
  UErrorCode status = U_ZERO_ERROR;
  auto text = m_numbers->grouped.formatInt(value, status).toString(status);
  return U_SUCCESS(status) ? utf8(text) : std::to_string(value);
}

std::string DisplayFormats::oneDecimal(double value) const {
  UErrorCode status = U_ZERO_ERROR;
  if (!std::isfinite(value)) value = 0;
  auto text = m_numbers->oneDecimal.formatDouble(value, status).toString(status);
  if (U_SUCCESS(status)) return utf8(text);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.1f", value);
  return buffer;
}

}  // namespace vuro
