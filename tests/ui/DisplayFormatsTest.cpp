#include <gtest/gtest.h>

#include "ui/kit/DisplayFormats.h"

namespace vuro {
namespace {

// 2026-12-17 14:06:00 UTC, a Thursday.
constexpr double kThursday1406 = 1797516360 - kReferenceDateOffset;

TEST(DisplayFormats, DayTitlesAndClockTimesFollowTheLocale) {
  struct Row {
    const char* locale;
    const char* zone;
    const char* title;
    const char* clock;
  };
  for (auto r : {Row{"en_US", "UTC", "Thursday, December 17", "2:06\u202FPM"},
                 Row{"en_GB", "UTC", "Thursday, 17 December", "14:06"},
                 Row{"de_DE", "Europe/Berlin", "Donnerstag, 17. Dezember", "15:06"},
                 Row{"bg_BG", "Europe/Sofia", "четвъртък, 17 декември", "16:06 ч."}}) {
    DisplayFormats f(r.locale, r.zone);
    EXPECT_EQ(f.dayTitle(Date{kThursday1406}), r.title) << r.locale;
    EXPECT_EQ(f.clockTime(Date{kThursday1406}), r.clock) << r.locale;
  }
}

TEST(DisplayFormats, TheWidestTimesHaveATwoDigitHourOnBothSidesOfNoon) {
  struct Row {
    const char* locale;
    const char* zone;
    std::vector<std::string> times;
  };
  for (const auto& r : {Row{"en_US", "America/New_York", {"10:58\u202FAM", "10:58\u202FPM"}},
                        Row{"de_DE", "Europe/Berlin", {"10:58", "22:58"}},
                        Row{"bg_BG", "Europe/Sofia", {"10:58 ч.", "22:58 ч."}}})
    EXPECT_EQ(DisplayFormats(r.locale, r.zone).widestClockTimes(), r.times) << r.locale;
}

TEST(DisplayFormats, DayAndTimeHaveNeitherYearNorWeekday) {
  struct Row {
    const char* locale;
    const char* zone;
    const char* text;
  };
  for (auto r : {Row{"en_US", "UTC", "Dec 17, 2:06\u202FPM"}, Row{"en_GB", "UTC", "17 Dec, 14:06"},
                 Row{"de_DE", "Europe/Berlin", "17. Dez., 15:06"}})
    EXPECT_EQ(DisplayFormats(r.locale, r.zone).dayAndTime(Date{kThursday1406}), r.text) << r.locale;
}

TEST(DisplayFormats, NumbersUseTheLocalesGroupingAndDecimalMark) {
  DisplayFormats en("en_US", "UTC"), de("de_DE", "UTC");
  EXPECT_EQ(en.grouped(1234), "1,234");
  EXPECT_EQ(de.grouped(1234), "1.234");
  EXPECT_EQ(en.grouped(0), "0");
  EXPECT_EQ(en.oneDecimal(3), "3.0");
  EXPECT_EQ(en.oneDecimal(0.5), "0.5");
  EXPECT_EQ(de.oneDecimal(1.3), "1,3");
  EXPECT_EQ(en.oneDecimal(1234.56), "1,234.6");
}

TEST(DisplayFormats, DaysAreCalendarDaysOfTheTimeZone) {
  DisplayFormats sofia("en_US", "Europe/Sofia");
  // 21:59 UTC is 23:59 in Sofia; 22:01 UTC is already the next day there.
  const double evening = 1797458340 - kReferenceDateOffset;  // 2026-12-16 21:59 UTC
  EXPECT_EQ(sofia.dayOf(Date{evening}).key(), "2026-12-16");
  EXPECT_EQ(sofia.dayOf(Date{evening + 120}).key(), "2026-12-17");
  EXPECT_EQ(sofia.dayBefore({2027, 1, 1}).key(), "2026-12-31");
  EXPECT_EQ(sofia.dayBefore({2028, 3, 1}).key(), "2028-02-29");
}

TEST(DisplayFormats, TheDayAfterASpringForwardStartsTwentyThreeHoursLater) {
  DisplayFormats berlin("en_US", "Europe/Berlin");
  // 2026-03-29 00:00 in Berlin is 2026-03-28 23:00 UTC; clocks go forward that night.
  const double midnight = 1774738800 - kReferenceDateOffset;
  Date next = berlin.startOfNextDay(Date{midnight + 3600});
  EXPECT_DOUBLE_EQ(next.secondsSinceReference - midnight, 23 * 3600.0);
  EXPECT_EQ(berlin.dayBefore({2026, 3, 30}).key(), "2026-03-29");
}

}  // namespace
}  // namespace vuro
