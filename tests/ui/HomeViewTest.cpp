#include <QAccessible>
#include <QFontInfo>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <fstream>
#include <functional>

#include "tests/ui/HomeFixture.h"
#include "tests/ui/ViewTestSupport.h"
#include "ui/kit/Palette.h"

namespace vuro {
namespace {

using namespace testing::view;

class HomeViewTest : public testing::HomeFixture, protected testing::view::RenderedPage {
 protected:
  void render(QSize size = {730, 680}) {
    ASSERT_TRUE(renderer.load("HomeView", {{"context", QVariant::fromValue(context.get())}}, size, &error))
        << error.toStdString();
    image = renderer.grab();
    ASSERT_EQ(image.size(), size);
  }
  void regrab() { image = renderer.grab(); }
  void TearDown() override { expectNoWarnings(); }
};

TEST_F(HomeViewTest, ThePageShowsTitleSummaryCardAndDaysAtTheirPlaces) {
  Dictation command = entry(30, "Fixed text");
  command.raw = "fixed text";
  command.kind = "command";
  command.appName = "Terminal";
  store->append(entry(86400 * 3 + 2 * 3600, "three days ago at noon"));
  store->append(entry(86400, "yesterday"));
  store->append(entry(60, "first today"));
  store->append(command);
  render();

  EXPECT_EQ(pixel(4, 4), Palette::panel());
  QQuickItem* title = one("title");
  ASSERT_TRUE(title);
  EXPECT_EQ(title->property("text").toString(), "Dictation");
  QFont font = title->property("font").value<QFont>();
  EXPECT_EQ(QFontInfo(font).family(), "Quicksand");
  EXPECT_EQ(font.pixelSize(), 30);
  EXPECT_EQ(sceneRect(title).topLeft(), QPoint(40, 36));

  QQuickItem* overview = one("overview");
  ASSERT_TRUE(overview);
  EXPECT_EQ(overview->property("text").toString(),
            "2 dictations today and 10 words this week. Text appears 1.0 s after you let go.");
  EXPECT_EQ(QFontInfo(overview->property("font").value<QFont>()).family(), "Inter");

  QQuickItem* card = one("signInCard");
  ASSERT_TRUE(card);
  QRect c = sceneRect(card);
  EXPECT_EQ(c.left(), 40);
  EXPECT_EQ(c.width(), 650);
  EXPECT_EQ(pixel(c.left(), c.center().y()), Palette::line());
  EXPECT_EQ(pixel(c.left() + 4, c.center().y()), Palette::card());

  QStringList texts = shownTexts(renderer.page());
  for (const char* t : {"Today", "Yesterday", "Monday, December 14", "Fixed text", "Terminal, voice command",
                        "Sign in to clean up what you dictate and to dictate in Bulgarian.", "Sign in"})
      EXPECT_TRUE(texts.contains(t)) << t;
  EXPECT_FALSE(texts.contains("History is off, so new dictations are not kept. Turn it on in Settings."));

  // Today's two rows share one card; the rule between them starts where the text column does.
  auto rows = named(renderer.page(), "dictationRow");
  ASSERT_GE(rows.size(), 2u);
  QRect second = sceneRect(rows[1]);
  const int textLeft = sceneRect(named(rows[1], "text").front()).left();
  EXPECT_EQ(pixel(textLeft + 4, second.top()), Palette::line());
  EXPECT_EQ(pixel(textLeft - 4, second.top()), Palette::card());
  QQuickItem* time = named(rows[0], "time").front();
  EXPECT_EQ(QFontInfo(time->property("font").value<QFont>()).family(), "DejaVu Sans");
  EXPECT_EQ(sceneRect(time).left(), 40 + 18);
  // A 12-hour time ("10:50 PM") stays on one line: its column is as wide as the widest time,
  // with the 14 px gap and the text after it; the text keeps the row's 18 px, a gap of at
  // least 12 and the 24 px copy button at the right.
  for (QQuickItem* row : rows) {
    QQuickItem* t = named(row, "time").front();
    EXPECT_EQ(t->property("lineCount").toInt(), 1) << t->property("text").toString().toStdString();
    EXPECT_LE(t->property("contentWidth").toDouble(), t->width());
    EXPECT_GE(t->width(), 42);
    QRect text = sceneRect(named(row, "text").front());
    EXPECT_EQ(text.left(), sceneRect(t).right() + 1 + 14);
    EXPECT_EQ(text.right() + 1, 40 + 650 - 18 - 24 - 12);
  }
}

TEST_F(HomeViewTest, SignedInWithHistoryOffShowsTheNoticeAndNoCard) {
  context->setSignedIn(true);
  context->setKeepHistory(false);
  context->setHotkey("fn");
  render();
  EXPECT_TRUE(named(renderer.page(), "signInCard").empty());
  QStringList texts = shownTexts(renderer.page());
  EXPECT_TRUE(texts.contains("History is off, so new dictations are not kept. Turn it on in Settings."));
  EXPECT_TRUE(texts.contains("Nothing yet. Hold Fn in any text field, speak and let go."));
  EXPECT_TRUE(named(renderer.page(), "dictationRow").empty());
  context->setSignedIn(false);
  regrab();
  EXPECT_EQ(named(renderer.page(), "signInCard").size(), 1u);
}

TEST_F(HomeViewTest, OneWeekdayTitleInTwoYearsMakesTwoSections) {
  now = Date{kNow + 7 * 86400};
  store->append(entry(2191 * 86400.0, "2020"));
  store->append(entry(0, "2026"));
  render({730, 900});
  EXPECT_EQ(shownTexts(renderer.page()).count("Thursday, December 17"), 2);
}

TEST_F(HomeViewTest, ClickingARowShowsAllOfItAndWhatWasHeard) {
  Dictation d = entry(0, "Final words.");
  d.raw = "final words";
  store->append(d);
  render();
  EXPECT_FALSE(shownTexts(renderer.page()).contains("Heard: final words"));
  QQuickItem* area = one("rowArea");
  ASSERT_TRUE(area);
  QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(area);
  ASSERT_TRUE(a11y && a11y->actionInterface());
  EXPECT_EQ(a11y->text(QAccessible::Name), "Final words.");
  a11y->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  regrab();
  EXPECT_TRUE(shownTexts(renderer.page()).contains("Heard: final words"));
  EXPECT_EQ(one("fullText")->property("text").toString(), "Final words.");
}

TEST_F(HomeViewTest, ACollapsedRowShowsTwoSelectableLinesWithAnEllipsis) {
  std::string words;
  for (int i = 0; i < 40; ++i) words += "budget ";
  store->append(entry(0, words + "end"));
  store->append(entry(10, "Short."));
  render();
  for (QQuickItem* row : named(renderer.page(), "dictationRow")) {
    QQuickItem* frame = named(row, "text").front();
    QQuickItem* edit = frame->childItems().front();
    EXPECT_TRUE(edit->property("selectByMouse").toBool());
    EXPECT_TRUE(edit->property("readOnly").toBool());
    const int lines = edit->property("lineCount").toInt();
    const double line = edit->property("contentHeight").toDouble() / lines;
    const bool longOne = edit->property("text").toString().endsWith("end");
    EXPECT_EQ(lines > 2, longOne);
    EXPECT_NEAR(frame->height(), longOne ? 2 * line : line, 1);
    EXPECT_EQ(frame->property("truncated").toBool(), longOne);
  }
  EXPECT_TRUE(shownTexts(renderer.page()).contains("\u2026"));
}

TEST_F(HomeViewTest, TheButtonsWorkFromTheAccessibilityTree) {
  store->append(entry(0, "Copy me."));
  render();
  QSignalSpy asked(context.get(), &HomeContext::signInRequested);
  QAccessibleInterface* signIn = QAccessible::queryAccessibleInterface(one("signIn"));
  ASSERT_TRUE(signIn && signIn->actionInterface());
  EXPECT_EQ(signIn->role(), QAccessible::Button);
  EXPECT_EQ(signIn->text(QAccessible::Name), "Sign in");
  signIn->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(asked.count(), 1);

  QQuickItem* copy = one("copy");
  QAccessibleInterface* copyA11y = QAccessible::queryAccessibleInterface(copy);
  ASSERT_TRUE(copyA11y && copyA11y->actionInterface());
  EXPECT_EQ(copyA11y->text(QAccessible::Name), "Copy");
  copyA11y->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(copies, QStringList{"Copy me."});
  regrab();
  // The check mark is drawn in the ok colour while the confirmation shows.
  auto okPixels = [&] {
    QRect box = sceneRect(copy);
    int n = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
      for (int x = box.left(); x <= box.right(); ++x) {
        QColor p = pixel(x, y), ok = Palette::ok();
        n += std::abs(p.red() - ok.red()) + std::abs(p.green() - ok.green()) + std::abs(p.blue() - ok.blue()) < 60;
      }
    return n;
  };
  EXPECT_GT(okPixels(), 5);
  executor.advanceBy(std::chrono::milliseconds(1500));
  regrab();
  EXPECT_EQ(okPixels(), 0);
}

TEST_F(HomeViewTest, LeavingThePageEndsItsTimers) {
  store->append(entry(0, "x"));
  render();
  QAccessibleInterface* copy = QAccessible::queryAccessibleInterface(one("copy"));
  ASSERT_TRUE(copy && copy->actionInterface());
  copy->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(executor.pending(), 2u);  // the copy mark and the midnight redraw
  renderer.unload();
  EXPECT_EQ(executor.pending(), 0u);
}

// The scroll bar moves the page without a flick: its handle dragged, its track pressed.
enum class Scroll { barDrag, trackPress };

class HomeViewScrollTest : public HomeViewTest {
 protected:
  // Two weeks of dictations, signed in so the header starts without its sign-in card; signing
  // out then grows the header above the rows.
  void SetUp() override {
    for (int i = 0; i < 60; ++i) store->append(entry(86400.0 * 14 - i * 20000.0, "entry " + std::to_string(i)));
    context->setSignedIn(true);
    render();
    list = one("history");
    ASSERT_TRUE(list);
  }
  double fromTop() const { return list->property("contentY").toDouble() - list->property("originY").toDouble(); }
  void scroll(Scroll how) {
    QQuickWindow* window = renderer.window();
    QQuickItem* bar = first(list, "scrollBar");
    ASSERT_TRUE(bar);
    QRect b = sceneRect(bar);
    switch (how) {
      case Scroll::barDrag: {
        // The handle sits at the top of the bar; dragged down in steps, as a hand does.
        QPoint at(b.center().x(), b.top() + 10);
        QTest::mousePress(window, Qt::LeftButton, {}, at);
        for (int dy = 20; dy <= 200; dy += 20) QTest::mouseMove(window, at + QPoint(0, dy));
        QTest::mouseRelease(window, Qt::LeftButton, {}, at + QPoint(0, 200));
        break;
      }
      case Scroll::trackPress:
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(b.center().x(), b.bottom() - 40));
        break;
    }
    regrab();
  }

  QQuickItem* list = nullptr;
};

class HomeViewScrollWayTest : public HomeViewScrollTest, public ::testing::WithParamInterface<Scroll> {};

TEST_P(HomeViewScrollWayTest, AScrolledPageStaysPutWhenTheHeaderGrowsAbove) {
  scroll(GetParam());
  // Where the bar left it: the rows built on the way do not throw it back to the top.
  ASSERT_GT(fromTop(), 100);
  // A row in sight, and where it is.
  QQuickItem* row = nullptr;
  for (QQuickItem* r : named(list, "dictationRow"))
    if (!row && sceneRect(r).top() > 100) row = r;
  ASSERT_TRUE(row);
  int top = sceneRect(row).top();
  double originY = list->property("originY").toDouble();

  // Signed out, the sign-in card appears in the header above the rows.
  context->setSignedIn(false);
  regrab();
  ASSERT_NE(list->property("originY").toDouble(), originY);
  EXPECT_EQ(sceneRect(row).top(), top);
  EXPECT_GT(fromTop(), 100);
}

INSTANTIATE_TEST_SUITE_P(Bar, HomeViewScrollWayTest, ::testing::Values(Scroll::barDrag, Scroll::trackPress));

TEST_F(HomeViewScrollTest, AnUnscrolledPageStaysAtItsTopWhenTheHeaderGrows) {
  double originY = list->property("originY").toDouble();
  context->setSignedIn(false);
  regrab();
  ASSERT_LT(list->property("originY").toDouble(), originY);
  EXPECT_EQ(list->property("contentY").toDouble(), list->property("originY").toDouble());
  EXPECT_EQ(sceneRect(one("title")).topLeft(), QPoint(40, 36));
  QRect card = sceneRect(one("signInCard"));
  EXPECT_GT(card.top(), sceneRect(one("overview")).bottom());
  EXPECT_LT(card.bottom(), 680);
}

TEST_F(HomeViewTest, ALongHistoryBuildsOnlyTheRowsInSight) {
  std::string lines;
  for (int i = 0; i < 1000; ++i) lines += *json::write(entry(1000.0 * (1000 - i), "entry").toJson()) + "\n";
  std::ofstream(home.path() / "long.jsonl") << lines;
  HistoryStore longStore(home.path() / "long.jsonl");
  longStore.load();
  HomeContext longContext(longStore, executor, formats, [](const QString&) {}, [this] { return now; });
  ASSERT_TRUE(renderer.load("HomeView", {{"context", QVariant::fromValue(&longContext)}}, {730, 680}, &error));
  image = renderer.grab();
  auto rows = named(renderer.page(), "dictationRow").size();
  EXPECT_GT(rows, 3u);
  EXPECT_LT(rows, 40u);
  renderer.unload();
}

}  // namespace
}  // namespace vuro
