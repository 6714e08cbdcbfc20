#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>
#include <chrono>
#include <functional>

#include "core/AccountFile.h"
#include "platform/fake/FakeAccessibility.h"
#include "tests/ui/ViewTestSupport.h"
#include "tests/ui/WindowFixture.h"
#include "ui/kit/Palette.h"

namespace vuro {
namespace {

using namespace testing::view;

class MainViewTest : public testing::WindowFixture, protected testing::view::RenderedPage {
 protected:
  void render() {
    ASSERT_TRUE(renderer.load("MainView", {{"window", QVariant::fromValue(&window())}}, {1000, 700}, &error))
        << error.toStdString();
    regrab();
  }
  void regrab() {
    image = renderer.grab();
    ASSERT_EQ(image.size(), QSize(1000, 700));
  }
  QQuickItem* find(const std::function<bool(QQuickItem*)>& match) {
    QQuickItem* found = nullptr;
    walk(renderer.page(), [&](QQuickItem* i) {
      if (!found && i->isVisible() && match(i)) found = i;
    });
    return found;
  }
  QQuickItem* named(const QString& name) {
    return find([&](QQuickItem* i) { return i->objectName() == name; });
  }
  // A sidebar item by its title (the buttons carry it as their text).
  QQuickItem* item(const QString& title) {
    return find([&](QQuickItem* i) {
      return i->property("symbol").isValid() && i->property("text").toString() == title;
    });
  }
  QColor fillOf(QQuickItem* button) {
    QRect r = sceneRect(button);
    return image.pixelColor(r.right() - 6, r.center().y());
  }
  void TearDown() override {
    renderer.unload();
    expectNoWarnings();
  }
};

TEST_F(MainViewTest, TheSidebarAndThePagePanelSitAtTheirPlaces) {
  render();
  QQuickItem* sidebar = named("sidebar");
  QQuickItem* panel = named("pagePanel");
  ASSERT_TRUE(sidebar && panel);
  EXPECT_EQ(sceneRect(sidebar), QRect(0, 0, 260, 700));
  EXPECT_EQ(sceneRect(panel), QRect(260, 10, 730, 680));
  EXPECT_EQ(renderer.page()->property("minimumWidth").toInt(), 840);
  EXPECT_EQ(renderer.page()->property("minimumHeight").toInt(), 680);

  // Paper around the panel: above, below, on the right, and outside its rounded corners.
  for (QPoint p : {QPoint(5, 5), QPoint(600, 4), QPoint(600, 695), QPoint(995, 350), QPoint(261, 11), QPoint(988, 688)})
    EXPECT_EQ(image.pixelColor(p), Palette::paper()) << p.x() << "," << p.y();
  // The hairline inside the panel's edge, the panel's own colour within.
  for (QPoint p : {QPoint(260, 350), QPoint(989, 350), QPoint(600, 10), QPoint(600, 689)})
    EXPECT_EQ(image.pixelColor(p), Palette::line()) << p.x() << "," << p.y();
  EXPECT_EQ(image.pixelColor(970, 670), Palette::panel());

  // With no step done the checklist shows, and nothing records.
  EXPECT_TRUE(named("checklist"));
  EXPECT_FALSE(named("recordingBadge"));
  EXPECT_TRUE(named("signIn"));
}

// Assistive technologies read the checklist as check boxes: a done step checked and, as it
// takes no press, not enabled; an open step unchecked and enabled.
TEST_F(MainViewTest, TheChecklistsStepsReadAsCheckBoxesCheckedWhenDone) {
  fake.accessibility().isTrusted = true;
  render();
  struct Row {
    const char* title;
    bool done;
  };
  for (const auto& r : {Row{"Allow Accessibility", true}, Row{"Allow the microphone", false}}) {
    QQuickItem* step = find([&](QQuickItem* i) {
      return i->inherits("QQuickAbstractButton") && i->property("text").toString() == r.title;
    });
    ASSERT_TRUE(step) << r.title;
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(step);
    ASSERT_TRUE(a11y) << r.title;
    EXPECT_EQ(a11y->role(), QAccessible::CheckBox) << r.title;
    EXPECT_EQ(a11y->text(QAccessible::Name), r.title);
    EXPECT_TRUE(a11y->state().checkable) << r.title;
    EXPECT_EQ(a11y->state().checked, r.done) << r.title;
    EXPECT_EQ(a11y->state().disabled, r.done) << r.title;
    // In the tree: its parent lists it among its children.
    ASSERT_TRUE(a11y->parent()) << r.title;
    EXPECT_GE(a11y->parent()->indexOfChild(a11y), 0) << r.title;
  }
}

TEST_F(MainViewTest, TheSelectedItemIsFilledAndItsPageShown) {
  render();
  QQuickItem* dictation = item("Dictation");
  QQuickItem* notes = item("Notes");
  QQuickItem* settings = item("Settings");
  ASSERT_TRUE(dictation && notes && settings);
  EXPECT_EQ(sceneRect(dictation).x(), 12);
  EXPECT_EQ(sceneRect(dictation).width(), 236);
  EXPECT_EQ(sceneRect(dictation).height(), 38);
  EXPECT_EQ(fillOf(dictation), Palette::selection());
  EXPECT_EQ(fillOf(notes), Palette::paper());
  EXPECT_TRUE(find([](QQuickItem* i) { return QString(i->metaObject()->className()).startsWith("HomeView"); }));

  model().section.set(MainModel::Section::notes);
  regrab();
  EXPECT_EQ(fillOf(dictation), Palette::paper());
  EXPECT_EQ(fillOf(notes), Palette::selection());
  EXPECT_FALSE(find([](QQuickItem* i) { return QString(i->metaObject()->className()).startsWith("HomeView"); }));
  EXPECT_TRUE(find([](QQuickItem* i) { return QString(i->metaObject()->className()).startsWith("NotesView"); }));

  // The settings item sits below the separator, at the bottom with the account row.
  EXPECT_GT(sceneRect(settings).y(), 500);
  EXPECT_LT(sceneRect(named("signIn")).bottom(), 700 - 19);
}

TEST_F(MainViewTest, SignedInTheAccountRowShowsTheInitialAndTheAddressCutInTheMiddle) {
  const QString email = "maria.konstantinova-petrova.long-address@example-company.com";
  ASSERT_TRUE((AccountFile{"tok", email.toStdString()}.write().ok()));
  services.account().load();
  render();
  EXPECT_FALSE(named("signIn"));
  QQuickItem* account = named("account");
  ASSERT_TRUE(account);
  QRect r = sceneRect(account);
  EXPECT_EQ(r.height(), 54);
  EXPECT_EQ(r.bottom(), 700 - 20 - 1);
  // The avatar: an ink circle 30 px wide, 10 px in.
  EXPECT_EQ(image.pixelColor(r.x() + 10 + 15, r.center().y() - 12), Palette::ink());
  QQuickItem* shown = find([&](QQuickItem* i) {
    return i->property("elide").isValid() && i->property("text").toString() == email;
  });
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->property("elide").toInt(), int(Qt::ElideMiddle));
  EXPECT_TRUE(shown->property("truncated").toBool());
  EXPECT_LE(sceneRect(shown).right(), 248);
  EXPECT_TRUE(find([](QQuickItem* i) { return i->property("text").toString() == "M"; }));
}

TEST_F(MainViewTest, TheBadgeShowsWhileANoteRecordsAndTheBottomRowsStay) {
  fake.audio().devicesAnswer.access = AudioAccess::granted;
  fake.audio().devicesAnswer.sources = {FakeAudioEngine::source("mic", "pci", "internal")};
  fake.audio().devicesAnswer.defaultSource = "mic";
  render();
  const QRect settingsBefore = sceneRect(item("Settings"));

  model().newNote("", "");
  ASSERT_TRUE(testing::notes::drainUntil(executor, [&] { return model().session().recorder().isRecording(); }));
  executor.advanceBy(std::chrono::seconds(75));
  regrab();
  QQuickItem* badge = named("recordingBadge");
  ASSERT_TRUE(badge);
  QRect r = sceneRect(badge);
  EXPECT_EQ(r.height(), 38);
  EXPECT_EQ(r.x(), 12);
  EXPECT_EQ(r.width(), 236);
  EXPECT_EQ(named("badgeClock")->property("text").toString(), "1:15");
  // The dot, then the badge's own fill inside its outline.
  EXPECT_EQ(image.pixelColor(r.x() + 16, r.center().y()), Palette::record());
  EXPECT_EQ(image.pixelColor(r.x() + 4, r.center().y()), Palette::panel());
  EXPECT_LT(r.bottom(), settingsBefore.y());
  EXPECT_EQ(sceneRect(item("Settings")), settingsBefore);
  // New Note opened the Notes section.
  EXPECT_EQ(fillOf(item("Notes")), Palette::selection());

  TaskScope scope(executor);
  scope.spawn(model().session().stopRecording(false));
  ASSERT_TRUE(testing::notes::drainUntil(executor, [&] { return !model().session().recorder().noteID.get(); }));
  regrab();
  EXPECT_FALSE(named("recordingBadge"));
  EXPECT_EQ(sceneRect(item("Settings")), settingsBefore);
}

// Without a tray the tray menu's items sit behind a button at the end of the name's row; its
// menu lists them and a choice goes to the shell by its place in the list.
TEST_F(MainViewTest, WithoutATrayTheNamesRowCarriesTheMenu) {
  render();
  EXPECT_FALSE(named("shellMenu"));
  std::vector<std::size_t> chosen;
  int openings = 0;
  model().shellMenuOpening = [&] { ++openings; };
  model().chooseShellItem = [&](std::size_t index) { chosen.push_back(index); };
  model().shellMenu.set({{"New Note", true}, {"", true}, {"Quit Vuro", true}});
  regrab();
  QQuickItem* button = named("shellMenu");
  ASSERT_TRUE(button);
  const QRect r = sceneRect(button);
  EXPECT_LE(r.right(), 260 - 12);  // inside the sidebar's margin
  EXPECT_GT(r.x(), 130);           // after the name

  QMetaObject::invokeMethod(button, "clicked");
  executor.runUntilIdle();
  regrab();
  EXPECT_EQ(openings, 1);
  // The menu's rows live in the window's overlay, outside the page.
  QQuickItem* quit = nullptr;
  int rows = 0;
  walk(renderer.page()->window()->contentItem(), [&](QQuickItem* i) {
    if (!i->isVisible() || !i->inherits("QQuickMenuItem")) return;
    ++rows;
    if (i->property("text").toString() == "Quit Vuro") quit = i;
  });
  EXPECT_EQ(rows, 3);
  ASSERT_TRUE(quit);
  QMetaObject::invokeMethod(quit, "triggered");
  EXPECT_EQ(chosen, (std::vector<std::size_t>{2}));

  // A tray took the menu: the button goes.
  model().shellMenu.set({});
  regrab();
  EXPECT_FALSE(named("shellMenu"));
}

}  // namespace
}  // namespace vuro
