#include <QAccessible>
#include <QFontInfo>
#include <QSignalSpy>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

#include "tests/ui/QtTestApp.h"
#include "ui/render/PageRenderer.h"
#include <QGuiApplication>
#include <QPalette>
#include <QQuickStyle>

#include "platform/fake/FakeClipboard.h"
#include "ui/kit/Palette.h"
#include "ui/kit/UiSetup.h"

namespace vuro {
namespace {

class StylesTest : public ::testing::Test {
 protected:
  QImage show(const QString& type, const QVariantMap& properties, QSize size) {
    QString error;
    EXPECT_TRUE(renderer.load(type, properties, size, &error)) << error.toStdString();
    return renderer.grab();
  }
  void TearDown() override {
    EXPECT_EQ(renderer.warnings(), QStringList());
    EXPECT_EQ(warnings.list(), QStringList());
  }
  bool m_app = (testing::qtApp(), true);  // before the renderer's engine
  testing::QtWarnings warnings;
  PageRenderer renderer;
};

TEST_F(StylesTest, ARuleStartsItsInsetInFromTheLeadingEdge) {
  QImage full = show("Rule", {{"inset", 0}}, {200, 3});
  EXPECT_EQ(full.pixelColor(0, 0), Palette::line());
  EXPECT_EQ(full.pixelColor(199, 0), Palette::line());
  EXPECT_EQ(full.pixelColor(0, 1), Palette::panel());  // one pixel high
  QImage inset = show("Rule", {{"inset", 20}}, {200, 3});
  EXPECT_EQ(inset.pixelColor(19, 0), Palette::panel());
  EXPECT_EQ(inset.pixelColor(20, 0), Palette::line());
  EXPECT_EQ(inset.pixelColor(199, 0), Palette::line());
}

TEST_F(StylesTest, PillButtonIsAnInkCapsuleLighterOnlyWhileHeld) {
  const QSize size(120, 34);
  QImage up = show("PillButton", {{"text", "Go"}}, size);
  EXPECT_EQ(up.pixelColor(0, 0), Palette::panel());  // outside the round end
  EXPECT_EQ(up.pixelColor(12, 17), Palette::ink());
  QQuickItem* button = renderer.page();
  QFont font = button->property("font").value<QFont>();
  EXPECT_EQ(QFontInfo(font).family(), "Inter");
  EXPECT_EQ(font.pixelSize(), 13);
  EXPECT_EQ(font.weight(), QFont::DemiBold);
  auto* label = button->property("contentItem").value<QQuickItem*>();
  ASSERT_TRUE(label);
  EXPECT_EQ(label->property("color").value<QColor>(), Palette::paper());
  EXPECT_DOUBLE_EQ(button->implicitWidth(), label->implicitWidth() + 32);
  EXPECT_DOUBLE_EQ(button->implicitHeight(), label->implicitHeight() + 16);

  QImage held = show("PillButton", {{"text", "Go"}, {"down", true}}, size);
  QColor blend = held.pixelColor(12, 17), ink = Palette::ink(), panel = Palette::panel();
  EXPECT_NEAR(blend.red(), 0.75 * ink.red() + 0.25 * panel.red(), 1.5);
  EXPECT_NEAR(blend.green(), 0.75 * ink.green() + 0.25 * panel.green(), 1.5);
  EXPECT_NEAR(blend.blue(), 0.75 * ink.blue() + 0.25 * panel.blue(), 1.5);

  // Disabled: the capsule stays, dimmed to 0.4 over what is behind it.
  QImage disabled = show("PillButton", {{"text", "Go"}, {"enabled", false}}, size);
  QColor dim = disabled.pixelColor(12, 17);
  EXPECT_NEAR(dim.red(), 0.4 * ink.red() + 0.6 * panel.red(), 1.5);
  EXPECT_NEAR(dim.green(), 0.4 * ink.green() + 0.6 * panel.green(), 1.5);
  EXPECT_NEAR(dim.blue(), 0.4 * ink.blue() + 0.6 * panel.blue(), 1.5);
}

TEST_F(StylesTest, TheHeldLookShowsOnlyWhileThePointerHoldsTheButton) {
  EXPECT_EQ(show("QuietButton", {{"text", "Sign in"}}, {120, 34}).pixelColor(12, 17), Palette::card());
  QQuickWindow* window = renderer.window();
  QTest::mousePress(window, Qt::LeftButton, {}, QPoint(60, 17));
  EXPECT_EQ(renderer.grab().pixelColor(12, 17), Palette::selection());
  QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(60, 17));
  EXPECT_EQ(renderer.grab().pixelColor(12, 17), Palette::card());
}

TEST_F(StylesTest, QuietButtonIsACardCapsuleWithAHairlineOutline) {
  const QSize size(120, 34);
  QImage up = show("QuietButton", {{"text", "Sign in"}}, size);
  EXPECT_EQ(up.pixelColor(0, 0), Palette::panel());
  EXPECT_EQ(up.pixelColor(60, 0), Palette::line());
  EXPECT_EQ(up.pixelColor(60, 33), Palette::line());
  EXPECT_EQ(up.pixelColor(12, 17), Palette::card());
  auto* label = renderer.page()->property("contentItem").value<QQuickItem*>();
  EXPECT_EQ(label->property("color").value<QColor>(), Palette::ink());
  QImage held = show("QuietButton", {{"text", "Sign in"}, {"down", true}}, size);
  EXPECT_EQ(held.pixelColor(12, 17), Palette::selection());
  EXPECT_EQ(held.pixelColor(60, 0), Palette::line());
}

// Disabled, every kind of button is dimmed alike and keeps its capsule (its outline and fill
// still stand apart from the panel behind).
TEST_F(StylesTest, DisabledButtonsOfEveryKindAreDimmedAlikeAndKeepTheirCapsule) {
  const QSize size(120, 34);
  struct Row {
    const char* type;
    QPoint fill;
    QColor enabledFill;
  };
  for (const auto& r : {Row{"PillButton", {12, 17}, Palette::ink()}, Row{"QuietButton", {12, 17}, Palette::card()},
                        Row{"PlainIconButton", {}, {}}}) {
    show(r.type, {{"text", "Go"}, {"enabled", true}}, size);
    EXPECT_EQ(renderer.page()->opacity(), 1.0) << r.type;
    QImage disabled = show(r.type, {{"text", "Go"}, {"enabled", false}}, size);
    EXPECT_DOUBLE_EQ(renderer.page()->opacity(), 0.4) << r.type;
    if (r.enabledFill.isValid()) {
      QColor fill = disabled.pixelColor(r.fill);
      EXPECT_NE(fill, Palette::panel()) << r.type;
      EXPECT_NE(fill, r.enabledFill) << r.type;
    }
  }
  QImage quiet = show("QuietButton", {{"text", "Sign in"}, {"enabled", false}}, size);
  EXPECT_NE(quiet.pixelColor(60, 0), Palette::panel());  // the outline is still drawn
}

// An assistive Press runs a button's action only while the button is enabled.
TEST_F(StylesTest, AnAssistivePressOfADisabledButtonDoesNothing) {
  for (const char* type : {"PillButton", "QuietButton", "PlainIconButton"}) {
    for (bool enabled : {true, false}) {
      show(type, {{"text", "Go"}, {"enabled", enabled}}, {120, 34});
      QSignalSpy clicks(renderer.page(), SIGNAL(clicked()));
      QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(renderer.page());
      ASSERT_TRUE(a11y && a11y->actionInterface()) << type;
      // What a screen reader is told matches: a disabled button reads as not enabled.
      EXPECT_EQ(a11y->role(), QAccessible::Button) << type;
      EXPECT_EQ(a11y->state().disabled, !enabled) << type;
      a11y->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
      EXPECT_EQ(clicks.count(), enabled ? 1 : 0) << type << " enabled=" << enabled;
    }
  }
}

TEST(Palette, TheTenColoursAreExact) {
  EXPECT_EQ(Palette::paper().name(), "#f2f1ed");
  EXPECT_EQ(Palette::panel().name(), "#fcfcfa");
  EXPECT_EQ(Palette::card().name(), "#f5f4f0");
  EXPECT_EQ(Palette::ink().name(), "#1e1d1b");
  EXPECT_EQ(Palette::muted().name(), "#6e6b65");
  EXPECT_EQ(Palette::line().name(), "#e4e2dc");
  EXPECT_EQ(Palette::selection().name(), "#e6e4de");
  EXPECT_EQ(Palette::ok().name(), "#1f7a5c");
  EXPECT_EQ(Palette::record().name(), "#f2552c");
  EXPECT_EQ(Palette::error().name(), "#c0392b");
}

TEST(Setup, TheBasicStyleAndALightPaletteWhateverTheDesktopSays) {
  testing::qtApp();
  QPalette dark;
  dark.setColor(QPalette::Window, Qt::black);
  dark.setColor(QPalette::Text, Qt::white);
  QGuiApplication::setPalette(dark);
  ui::configureApplication();
  EXPECT_EQ(QQuickStyle::name(), "Basic");
  QPalette now = QGuiApplication::palette();
  EXPECT_EQ(now.color(QPalette::Window), Palette::paper());
  EXPECT_EQ(now.color(QPalette::Base), Palette::panel());
  EXPECT_EQ(now.color(QPalette::Text), Palette::ink());
  EXPECT_EQ(now.color(QPalette::Disabled, QPalette::Text), Palette::muted());
  EXPECT_EQ(QGuiApplication::font().family(), "Inter");
  EXPECT_EQ(QGuiApplication::font().pixelSize(), 13);
}

TEST(Clipboard, ACopyLeavesOnlyThePlainText) {
  FakeClipboard clipboard;
  clipboard.copiedElsewhere({{{"text/html", "<b>old</b>"}, {"text/plain", "old"}}});
  ui::copyPlainText(clipboard, QString::fromUtf8("Final text. Grüße"));
  EXPECT_EQ(clipboard.content, (ClipboardContent{{{"text/plain", "Final text. Grüße"}}}));
  clipboard.writeFailure = Failure::system("taken");
  ui::copyPlainText(clipboard, "again");
  EXPECT_TRUE(clipboard.content.empty());
}

}  // namespace
}  // namespace vuro
