#include "app/desktop/TrayMenu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPixmap>
#include <string>
#include <vector>

namespace vuro::testing {
namespace {

using Action = StatusMenu::Action;
using Carried = std::vector<MainModel::ShellItem>;

// A menu is a widget: the process needs a QApplication, offscreen.
QApplication& widgetsApp() {
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "vuro_tray_menu_tests";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return *app;
}

// The drawn menu as "title[ (off)][ <shortcut>]", "---" for a separator.
std::vector<std::string> drawn(QMenu& menu) {
  std::vector<std::string> out;
  for (QAction* action : menu.actions()) {
    if (action->isSeparator()) {
      out.push_back("---");
      continue;
    }
    std::string line = action->text().toStdString();
    if (!action->isEnabled()) line += " (off)";
    if (!action->shortcut().isEmpty()) line += " <" + action->shortcut().toString().toStdString() + ">";
    out.push_back(line);
  }
  return out;
}

class TrayMenuTest : public ::testing::Test {
 protected:
  QApplication& app = widgetsApp();  // before the menu
  StatusMenu::State state;
  std::vector<Action> ran;
  Carried carried;
  TrayMenu menu{TrayMenu::Hooks{[this] { return state; }, [this](Action what) { ran.push_back(what); },
                                [this](Carried items) { carried = std::move(items); }}};
};

struct Case {
  const char* name;
  StatusMenu::State state;
  std::vector<std::string> menu;
  Carried window;
};

TEST_F(TrayMenuTest, WithoutATrayTheMenuIsBuiltAndTheWindowCarriesItsOwnItems) {
  StatusMenu::State missing;
  missing.permitted = false;
  StatusMenu::State busy;
  busy.configError = "config.json cannot be read: bad";
  busy.noteRecording = true;
  busy.hasLastResult = true;
  busy.hasRetry = true;
  const std::vector<Case> cases = {
      {"plain", {}, {"Open Vuro", "New Note", "---", "Settings\u2026", "Quit Vuro <Ctrl+Q>"}, {{"New Note", true}, {"", true}, {"Quit Vuro", true}}},
      {"missing",
       missing,
       {"Allow Access\u2026", "---", "Open Vuro", "New Note", "---", "Settings\u2026", "Quit Vuro <Ctrl+Q>"},
       {{"Allow Access\u2026", true}, {"", true}, {"New Note", true}, {"", true}, {"Quit Vuro", true}}},
      {"busy",
       busy,
       {"config.json cannot be read: bad (off)", "---", "Open Vuro", "Stop Recording the Note", "Copy Last Dictation",
        "Retry Last Dictation", "---", "Settings\u2026", "Quit Vuro <Ctrl+Q>"},
       {{"config.json cannot be read: bad", false},
        {"", true},
        {"Stop Recording the Note", true},
        {"Copy Last Dictation", true},
        {"Retry Last Dictation", true},
        {"", true},
        {"Quit Vuro", true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state = c.state;
    menu.rebuild();
    EXPECT_EQ(drawn(menu.menu()), c.menu);
    EXPECT_EQ(carried, c.window);
  }
}

TEST_F(TrayMenuTest, AnItemChosenInTheMenuOrTheWindowRunsItsAction) {
  state.hasRetry = true;
  menu.rebuild();
  for (QAction* action : menu.menu().actions()) {
    if (!action->isSeparator()) action->trigger();
  }
  EXPECT_EQ(ran, (std::vector<Action>{Action::openMain, Action::newNote, Action::retryLast, Action::openSettings,
                                      Action::quit}));

  // The window's rows: "New Note", "Retry Last Dictation", a separator, "Quit Vuro".
  ran.clear();
  for (std::size_t index : {1, 0, 3, 4, 99}) menu.chooseCarried(index);
  EXPECT_EQ(ran, (std::vector<Action>{Action::retryLast, Action::newNote, Action::quit}));
}

TEST_F(TrayMenuTest, OpeningTheMenuReadsTheStateAnew) {
  menu.rebuild();
  state.noteRecording = true;
  Q_EMIT menu.menu().aboutToShow();
  EXPECT_EQ(drawn(menu.menu()), (std::vector<std::string>{"Open Vuro", "Stop Recording the Note", "---",
                                                          "Settings\u2026", "Quit Vuro <Ctrl+Q>"}));
  EXPECT_EQ(carried.front(), (MainModel::ShellItem{"Stop Recording the Note", true}));
  // Chosen from the window, the row runs what the menu now offers, not what it offered before.
  menu.chooseCarried(0);
  EXPECT_EQ(ran, (std::vector<Action>{Action::stopNote}));
}

TEST_F(TrayMenuTest, WhileTheTrayShowsTheMenuTheWindowCarriesNothing) {
  menu.rebuild();
  ASSERT_FALSE(carried.empty());
  QPixmap dot(16, 16);
  dot.fill(Qt::red);
  menu.setIcon(QIcon(dot));
  menu.followTray(true);
  EXPECT_TRUE(menu.inTray());
  EXPECT_TRUE(carried.empty());
  EXPECT_EQ(drawn(menu.menu()).front(), "Open Vuro");
  menu.chooseCarried(0);
  EXPECT_TRUE(ran.empty());

  // The host went away: the window carries the items again.
  menu.followTray(false);
  EXPECT_FALSE(menu.inTray());
  EXPECT_EQ(carried.front(), (MainModel::ShellItem{"New Note", true}));
}

}  // namespace
}  // namespace vuro::testing
