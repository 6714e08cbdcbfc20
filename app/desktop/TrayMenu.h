#pragma once
#include <QIcon>
#include <QMenu>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "app/StatusMenu.h"
#include "ui/model/MainModel.h"

class QSystemTrayIcon;

namespace vuro {

// The status menu drawn: in the tray while a tray host is there, otherwise carried by the main
// window. It is rebuilt from the current state each time it opens and whenever that state
// changes, so it never offers what no longer applies.
class TrayMenu {
 public:
  struct Hooks {
    // The state the menu is built for, read anew at each rebuild.
    std::function<StatusMenu::State()> state;
    // Runs an item the user chose, from the tray or from the window.
    std::function<void(StatusMenu::Action)> run;
    // Hands the window the items it carries (none while the tray shows the menu).
    std::function<void(std::vector<MainModel::ShellItem>)> carry;
  };

  explicit TrayMenu(Hooks hooks);
  ~TrayMenu();
  TrayMenu(const TrayMenu&) = delete;
  TrayMenu& operator=(const TrayMenu&) = delete;

  void rebuild();
  // The item exists only while a tray host does: Qt picks its kind of item (StatusNotifierItem
  // or XEmbed) when the first one is made, so making it before a host is there would pick
  // XEmbed for good and never show it to a StatusNotifierItem host that comes later.
  void followTray(bool present);
  bool inTray() const { return m_tray != nullptr; }
  void setIcon(QIcon icon);
  // The window's item at `index` of what it was last handed; none past its end.
  void chooseCarried(std::size_t index);
  QMenu& menu() { return m_menu; }

 private:
  Hooks m_hooks;
  QIcon m_icon;
  // Before the tray item, which is handed it and goes first.
  QMenu m_menu;
  std::unique_ptr<QSystemTrayIcon> m_tray;
  std::vector<StatusMenu::Action> m_carried;
};

}  // namespace vuro
