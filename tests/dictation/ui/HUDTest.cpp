#include "dictation/ui/HUD.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "core/async/ManualExecutor.h"
#include "dictation/ui/Glyph.h"

namespace vuro::testing {
namespace {

using namespace std::chrono_literals;

class HUDTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "hud";
    static char* argv[] = {name, nullptr};
    static QApplication application(argc, argv);  // one per process, kept
  }

  ManualExecutor executor;
  HUD hud{executor};
};

TEST_F(HUDTest, TheLevelGraphsWidthFollowsItsMarks) {
  struct Row {
    bool locked, command;
    int width, bars;
  };
  for (const Row& row : {Row{false, false, 107, 16}, Row{true, false, 129, 38}, Row{true, true, 151, 60}}) {
    hud.showListening(row.locked, row.command);
    EXPECT_EQ(hud.geometry().width(), row.width);
    EXPECT_EQ(HUD::barsStart(row.locked, row.command), row.bars);
    EXPECT_EQ(hud.geometry().height(), 34);
  }
  // Centred on the screen, 28 points above its bottom.
  QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_EQ(hud.geometry().center().x(), screen.center().x());
  EXPECT_EQ(hud.geometry().bottom(), screen.bottom() - 28);
}

TEST_F(HUDTest, LevelsScrollInFromTheRight) {
  hud.showListening(false, false);
  for (int i = 0; i < 13; ++i) hud.setLevel(1.0f);
  for (float level : hud.view().levels) EXPECT_EQ(HUD::barHeight(level), 24);
  hud.setLevel(0);
  EXPECT_EQ(HUD::barHeight(hud.view().levels.back()), 4);
  EXPECT_EQ(HUD::barHeight(hud.view().levels.front()), 24);
}

TEST_F(HUDTest, ALaterFlashIsNeverCutShortByAnEarlierOne) {
  hud.flash("A", 5);
  executor.advanceBy(3s);
  hud.flash("B", 5);
  executor.advanceBy(4s);
  EXPECT_TRUE(hud.window().isVisible());
  EXPECT_EQ(hud.view().text, "B");
  executor.advanceBy(1s);
  EXPECT_FALSE(hud.window().isVisible());
  // A flash followed by the level graph: the graph stays.
  hud.flash("C", 5);
  hud.showListening(false, false);
  executor.advanceBy(10s);
  EXPECT_TRUE(hud.window().isVisible());
  EXPECT_EQ(hud.view().form, HUD::Form::levels);
}

TEST_F(HUDTest, TextsArePlainAndCappedAndThePanelNeverTakesTheFocus) {
  hud.showText(std::string(400, 'w'), false);
  EXPECT_EQ(hud.geometry().width(), 32 + 520);
  hud.showText("<b>bold</b>", true);
  EXPECT_EQ(hud.view().text, "<b>bold</b>");
  EXPECT_GT(hud.geometry().width(), 24 + 32);
  Qt::WindowFlags flags = hud.window().windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
  EXPECT_TRUE(flags.testFlag(Qt::WindowTransparentForInput));
  EXPECT_TRUE(hud.window().testAttribute(Qt::WA_ShowWithoutActivating));
  hud.hide();
  hud.hide();
  EXPECT_FALSE(hud.window().isVisible());
}

TEST_F(HUDTest, TheGlyphHasThreeBarsCutOutOfItsSquare) {
  QPainterPath path = Glyph::path();
  EXPECT_TRUE(path.contains(QPointF(3, 9)));    // the square
  EXPECT_FALSE(path.contains(QPointF(9, 9)));   // the middle bar is a hole
  EXPECT_FALSE(path.contains(QPointF(1, 1)));   // outside
  EXPECT_FALSE(Glyph::menuBar(Qt::black).isNull());
}

}  // namespace
}  // namespace vuro::testing
