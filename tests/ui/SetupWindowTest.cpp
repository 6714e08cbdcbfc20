#include "app/desktop/SetupWindow.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "platform/fake/FakeAccessibility.h"
#include "platform/fake/FakeAudioEngine.h"
#include "tests/ui/WindowFixture.h"
#include "ui/model/SetupModel.h"

namespace vuro {
namespace {

QQuickItem* named(QQuickItem* item, const QString& name) {
  if (item->objectName() == name) return item;
  for (auto* child : item->childItems())
    if (auto* found = named(child, name)) return found;
  return nullptr;
}

class SetupWindowTest : public testing::WindowFixture {
 protected:
  SetupWindowTest() {
    fake.audio().devicesAnswer.access = AudioAccess::notAllowed;
    fake.accessibility().isTrusted = true;
    (void)window();  // the window's own timers (the meetings') count as idle
    executor.runUntilIdle();
    idle = executor.pending();
  }
  QQuickItem* item(const char* name) { return named(owner.window()->contentItem(), name); }

  SetupModel setup{executor, fake.audio(), fake.accessibility(), services.settings(), [](std::vector<std::vector<std::string>>) {
                     return Result<void>();
                   }};
  std::size_t idle = 0;
  SetupWindow owner{setup, [this] { return &window(); }};
};

// Shown twice: one window and one poll. Its closing button and its close both end the poll;
// the next show reuses the window, practice text and all.
TEST_F(SetupWindowTest, BecomingActiveIsTold) {
  int activations = 0;
  owner.onActivated = [&] { ++activations; };
  owner.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(owner.window()));
  EXPECT_EQ(activations, 1);
  QWindow other;
  other.show();
  other.requestActivate();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  EXPECT_EQ(activations, 1);
  owner.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(owner.window()));
  EXPECT_EQ(activations, 2);
}

TEST_F(SetupWindowTest, PollsOnlyWhileShown) {
  testing::QtWarnings warnings;
  owner.show();
  QQuickWindow* first = owner.window();
  owner.show();
  executor.runUntilIdle();
  EXPECT_EQ(owner.window(), first);
  EXPECT_TRUE(owner.visible());
  EXPECT_TRUE(setup.watching());
  EXPECT_EQ(executor.pending(), idle + 1);
  EXPECT_EQ(first->title(), QString("Vuro"));
  EXPECT_EQ(first->width(), 540);
  EXPECT_GT(first->height(), 500);

  QQuickItem* practice = item("practice");
  ASSERT_TRUE(practice);
  practice->setProperty("text", QString("kept"));
  QQuickItem* close = item("close");
  ASSERT_TRUE(close);
  EXPECT_EQ(close->property("text").toString(), QString("Close"));
  QMetaObject::invokeMethod(close, "clicked");
  EXPECT_FALSE(owner.visible());
  EXPECT_FALSE(setup.watching());
  executor.runUntilIdle();
  EXPECT_EQ(executor.pending(), idle);

  owner.show();
  EXPECT_EQ(owner.window(), first);
  EXPECT_EQ(item("practice")->property("text").toString(), QString("kept"));
  EXPECT_TRUE(setup.watching());
  first->close();
  EXPECT_FALSE(setup.watching());
  executor.runUntilIdle();
  EXPECT_EQ(executor.pending(), idle);

  // Ten visits leave no timer behind.
  for (int i = 0; i < 10; ++i) {
    owner.show();
    owner.close();
  }
  executor.runUntilIdle();
  EXPECT_EQ(executor.pending(), idle);
  // The offscreen platform cannot raise a window; the desktop's can.
  QStringList list = warnings.list();
  list.removeAll(QStringLiteral("This plugin does not support raise()"));
  EXPECT_EQ(list, QStringList());
}

// The grant reaches the open window at the next tick of its poll.
TEST_F(SetupWindowTest, AGrantShowsAtTheNextTick) {
  owner.show();
  executor.runUntilIdle();
  EXPECT_EQ(item("title")->property("text").toString(), QString("Give Vuro access"));
  AudioSource mic;
  mic.name = "mic";
  mic.format = {48000, 1};
  fake.audio().devicesAnswer.access = AudioAccess::granted;
  fake.audio().devicesAnswer.sources = {mic};
  executor.advanceBy(SetupModel::kPollInterval);
  executor.runUntilIdle();
  EXPECT_EQ(item("title")->property("text").toString(), QString("Vuro is ready"));
  EXPECT_TRUE(item("practice")->isEnabled());
  owner.close();
}

// Without a tray there is no tray for Vuro to stay in; the hint follows a host that comes later.
TEST_F(SetupWindowTest, TheStaysInTheTrayHintNeedsATray) {
  owner.setTrayPresent(false);
  owner.show();
  QQuickItem* hint = item("staysHint");
  ASSERT_TRUE(hint);
  EXPECT_EQ(hint->property("text").toString(), QString("Vuro stays in the tray."));
  EXPECT_FALSE(hint->isVisible());
  owner.setTrayPresent(true);
  EXPECT_TRUE(hint->isVisible());
  owner.close();
}

}  // namespace
}  // namespace vuro
