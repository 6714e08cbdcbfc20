#include <gtest/gtest.h>

#include "notes/SystemReminders.h"
#include "platform/qt/NotificationsDBus.h"
#include "tests/notes/NotesTestSupport.h"
#include "tests/platform/notify/NotifyTestSupport.h"

namespace vuro::testing::notes {
namespace {

// A notification daemon of the desktop (dunst) shows the reminder with its actions.
TEST(DunstTest, ARealDaemonTakesTheReminder) {
  ManualExecutor executor;
  NotificationsDBus notifications{executor, VURO_NOTIFY_ADDRESS};
  std::optional<bool> there;
  notifications.available([&](bool yes) { there = yes; });
  ASSERT_TRUE(pumpUntil(executor, [&] { return there.has_value(); }));
  ASSERT_TRUE(*there) << "no notification daemon on the bus";

  Meeting m;
  m.title = "Quarterly review";
  m.attendees = {"Ann", "Bob"};
  std::optional<std::optional<std::uint32_t>> posted;
  notifications.post(SystemReminders::notificationFor(m), [&](std::optional<std::uint32_t> id) { posted = id; });
  ASSERT_TRUE(pumpUntil(executor, [&] { return posted.has_value(); }));
  ASSERT_TRUE(posted->has_value());
  EXPECT_GT(**posted, 0u);
  notifications.close(**posted);
  settle(executor, std::chrono::milliseconds(100));
}

}  // namespace
}  // namespace vuro::testing::notes
