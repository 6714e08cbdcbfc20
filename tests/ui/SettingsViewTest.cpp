#include <QFontInfo>
#include <QQuickItem>
#include <QQuickWindow>
#include <filesystem>
#include <fstream>
#include <functional>

#include "core/Config.h"
#include "tests/ui/ViewTestSupport.h"
#include "tests/ui/WindowFixture.h"
#include "ui/kit/Palette.h"

namespace vuro {
namespace {

namespace fs = std::filesystem;

using namespace testing::view;

class SettingsViewTest : public testing::WindowFixture, protected testing::view::RenderedPage {
 protected:
  void render(QSize size = {730, 680}) {
    ASSERT_TRUE(renderer.load("SettingsView", {{"window", QVariant::fromValue(&window())}}, size, &error))
        << error.toStdString();
    image = renderer.grab();
    ASSERT_EQ(image.size(), size);
  }
  QQuickItem* item(const QString& name) {
    QQuickItem* i = first(renderer.page(), name);
    EXPECT_TRUE(i) << name.toStdString();
    return i;
  }
  void TearDown() override { expectNoWarnings(); }
};

TEST_F(SettingsViewTest, TheFormIsCentredAtMost680WideWithItsSectionsInOrder) {
  render({1000, 680});
  QQuickItem* form = item("form");
  ASSERT_TRUE(form);
  QRect f = sceneRect(form);
  EXPECT_EQ(f.width(), 680);
  EXPECT_EQ(f.left(), 160);
  EXPECT_EQ(f.top(), 20);
  EXPECT_EQ(image.pixelColor(4, 4), Palette::panel());

  // Sections top to bottom.
  int last = -1;
  for (const char* name : {"account", "general", "dictation", "notes", "calendar", "history", "notesServer", "permissions"}) {
    QQuickItem* section = item(name);
    ASSERT_TRUE(section) << name;
    int top = sceneRect(section).top();
    EXPECT_GT(top, last) << name;
    last = top;
  }

  // The General card: its outline is the line colour, its inside the card colour.
  QRect general = sceneRect(item("openAtLogin"));
  EXPECT_EQ(image.pixelColor(f.left(), general.center().y()), Palette::line());
  EXPECT_EQ(image.pixelColor(f.left() + 4, general.center().y()), Palette::card());

  QStringList texts = shownTexts(renderer.page());
  for (const char* t : {"General", "Open Vuro at login", "Dictation", "Dictation key", "Right Alt", "Voice command key",
                        "Right Super", "Cloud: Bulgarian and English", "Language on this computer", "Clean up with AI",
                        "Calendar", "The system calendar", "Connect calendar", "Remind me before meetings", "History",
                        "0 dictations kept, up to 1000", "Clear history…", "Claude Desktop", "Add to Claude",
                        "Copy command", "Copy JSON", "Permissions", "Check permissions…"})
    EXPECT_TRUE(texts.contains(t)) << t;
  EXPECT_FALSE(texts.contains("Same key as dictation, so voice commands are off."));
  EXPECT_FALSE(item("clearHistory")->isEnabled());
}

// The Account section is a group like the others: on a card, its panel inset as their rows.
TEST_F(SettingsViewTest, TheAccountSectionIsDrawnAsAGroup) {
  render({1000, 680});
  QRect f = sceneRect(item("form"));
  QRect panel = sceneRect(item("accountPanel"));
  EXPECT_EQ(panel.left(), f.left() + 14);
  EXPECT_EQ(panel.right(), f.right() - 14);
  EXPECT_EQ(pixel(f.left(), panel.center().y()), Palette::line());
  EXPECT_EQ(pixel(f.left() + 4, panel.center().y()), Palette::card());
}

// A picker too narrow for its label ends it in an ellipsis inside the palette's capsule.
TEST_F(SettingsViewTest, APickerTooNarrowForItsLabelEndsItInAnEllipsis) {
  render({600, 680});
  QQuickItem* box = first(item("microphone"), "picker");
  ASSERT_TRUE(box);
  auto* label = box->property("contentItem").value<QQuickItem*>();
  ASSERT_TRUE(label);
  EXPECT_EQ(label->property("text").toString(), "This computer's own when Bluetooth headphones are the default");
  EXPECT_TRUE(label->property("truncated").toBool());
  EXPECT_EQ(label->property("lineCount").toInt(), 1);
  QRect r = sceneRect(box);
  EXPECT_EQ(pixel(r.center().x(), r.top()), Palette::line());
  EXPECT_NE(pixel(r.left(), r.top()), Palette::line());  // the rounded end
  // Open, the list is as wide as its longest option needs, within the window.
  auto* popup = box->property("popup").value<QObject*>();
  ASSERT_TRUE(popup);
  QMetaObject::invokeMethod(popup, "open");
  image = renderer.grab();
  QQuickItem* list = popup->property("contentItem").value<QQuickItem*>();
  ASSERT_TRUE(list);
  int options = 0;
  walk(list, [&](QQuickItem* i) {
    if (i->property("elide").isValid() && i->property("text").toString().startsWith("This computer")) {
      ++options;
      EXPECT_FALSE(i->property("truncated").toBool());
      EXPECT_LE(sceneRect(i).right(), 600);
    }
  });
  EXPECT_EQ(options, 1);
}

TEST_F(SettingsViewTest, NarrowPagesKeepTwentyPixelsAtTheSides) {
  render({600, 680});
  QRect f = sceneRect(item("form"));
  EXPECT_EQ(f.left(), 20);
  EXPECT_EQ(f.width(), 560);
}

// The switch inside a labelled toggle, flipped as the user would.
QQuickItem* switchOf(QQuickItem* toggle) { return first(toggle, "switch"); }
void flip(QQuickItem* control) { QMetaObject::invokeMethod(control, "flip"); }

// Each visit's permission poll and copy marks end with the page.
TEST_F(SettingsViewTest, TenVisitsLeaveNoTimerRunning) {
  window();
  executor.runUntilIdle();
  const std::size_t before = executor.pending();
  for (int visit = 0; visit < 10; ++visit) {
    render();
    QQuickItem* copy = item("copyCommand");
    ASSERT_TRUE(copy);
    QMetaObject::invokeMethod(copy, "clicked");
    EXPECT_EQ(copy->property("text").toString(), "Copied");
    executor.advanceBy(std::chrono::milliseconds(300));
    renderer.unload();
    executor.runUntilIdle();
  }
  EXPECT_EQ(executor.pending(), before);
  EXPECT_EQ(copies.size(), 10);
}

// The window closed on Settings polls nothing; shown again, the page starts over.
TEST_F(SettingsViewTest, AHiddenWindowStopsThePollAndShownAgainResetsTheMarks) {
  window();
  executor.runUntilIdle();
  const std::size_t before = executor.pending();
  render();
  EXPECT_GT(executor.pending(), before);
  QQuickItem* copy = item("copyCommand");
  ASSERT_TRUE(copy);
  QMetaObject::invokeMethod(copy, "clicked");
  renderer.window()->hide();
  executor.advanceBy(std::chrono::seconds(2));  // the mark's own reset runs out
  EXPECT_EQ(executor.pending(), before);
  QMetaObject::invokeMethod(copy, "clicked");
  EXPECT_EQ(copy->property("text").toString(), "Copied");
  renderer.window()->show();
  executor.runUntilIdle();
  EXPECT_EQ(copy->property("text").toString(), "Copy command");
  EXPECT_GT(executor.pending(), before);
}

// The history's confirmation is the windows' one confirmation: title, text, Cancel and the
// action on the panel colour, as the note page's delete asks.
TEST_F(SettingsViewTest, ClearingTheHistoryAsksInTheSharedConfirmation) {
  services.history().append(Dictation{});
  render();
  QObject* dialog = renderer.page()->findChild<QObject*>("confirmClear");
  ASSERT_TRUE(dialog);
  QMetaObject::invokeMethod(dialog, "open");
  image = renderer.grab();
  QQuickItem* overlay = renderer.window()->contentItem();
  auto titles = named(overlay, "confirmTitle");
  ASSERT_EQ(titles.size(), 1u);
  EXPECT_EQ(titles.front()->property("text").toString(), "Clear the dictation history?");
  ASSERT_EQ(named(overlay, "cancelClear").size(), 1u);
  auto confirm = named(overlay, "confirmClearHistory");
  ASSERT_EQ(confirm.size(), 1u);
  EXPECT_EQ(confirm.front()->property("text").toString(), "Clear history");
  press(named(overlay, "cancelClear").front());
  EXPECT_EQ(services.history().entries().size(), 1u);
  QMetaObject::invokeMethod(dialog, "open");
  press(named(overlay, "confirmClearHistory").front());
  EXPECT_TRUE(services.history().entries().empty());
}

TEST_F(SettingsViewTest, ARefusedChangeShowsTheSystemsStateAgain) {
  fake.loginItem().failNext = "The autostart folder is read-only";
  render();
  QQuickItem* control = switchOf(item("openAtLogin"));
  ASSERT_TRUE(control);
  EXPECT_FALSE(control->property("checked").toBool());
  flip(control);
  EXPECT_FALSE(control->property("checked").toBool());
  QQuickItem* note = item("loginError");
  EXPECT_TRUE(note->isVisible());
  EXPECT_EQ(note->property("text").toString(), "The autostart folder is read-only");
  flip(control);
  EXPECT_TRUE(control->property("checked").toBool());
  EXPECT_FALSE(note->isVisible());
  EXPECT_TRUE(fake.loginItem().on);
}

TEST_F(SettingsViewTest, FlippingASwitchWritesItsSettingAndAReloadMovesItBack) {
  render();
  QQuickItem* control = switchOf(item("cleanup"));
  ASSERT_TRUE(control);
  EXPECT_TRUE(control->property("checked").toBool());
  flip(control);
  EXPECT_FALSE(model().config().cleanup);
  EXPECT_FALSE(control->property("checked").toBool());
  // A change made elsewhere reaches the switch: its binding to the model survived the flip.
  Config edited = model().config();
  edited.cleanup = true;
  ASSERT_TRUE(edited.write());
  model().reloadConfig();
  EXPECT_TRUE(control->property("checked").toBool());
}

TEST_F(SettingsViewTest, AStoredValueNoPickerKnowsIsShownAsStored) {
  fs::create_directories(Config::directory());
  std::ofstream(Config::file()) << R"({"hotkey": "leftControl", "commandHotkey": "leftControl"})";
  render();
  QQuickItem* picker = first(item("hotkey"), "picker");
  ASSERT_TRUE(picker);
  EXPECT_EQ(picker->property("currentIndex").toInt(), -1);
  EXPECT_EQ(picker->property("displayText").toString(), "leftControl");
  EXPECT_TRUE(item("sameKey")->isVisible());
  std::ifstream in(Config::file());
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, R"({"hotkey": "leftControl", "commandHotkey": "leftControl"})");
}

TEST_F(SettingsViewTest, AnUnreadableFileShowsTheErrorLineInTheErrorColour) {
  fs::create_directories(Config::directory());
  std::ofstream(Config::file()) << "{oops";
  render();
  QQuickItem* line = item("configError");
  ASSERT_TRUE(line);
  EXPECT_TRUE(line->isVisible());
  EXPECT_TRUE(line->property("text").toString().startsWith("config.json cannot be read: "));
  EXPECT_EQ(line->property("color").value<QColor>(), Palette::error());
}

}  // namespace
}  // namespace vuro
