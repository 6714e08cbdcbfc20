#include "app/desktop/TrayMenu.h"

#include <QAction>
#include <QKeySequence>
#include <QSystemTrayIcon>
#include <utility>

#include "core/Log.h"

namespace vuro {

TrayMenu::TrayMenu(Hooks hooks) : m_hooks(std::move(hooks)) {
  QObject::connect(&m_menu, &QMenu::aboutToShow, [this] { rebuild(); });
}

TrayMenu::~TrayMenu() = default;

void TrayMenu::rebuild() {
  const StatusMenu::State state = m_hooks.state();
  m_menu.clear();
  for (const auto& item : StatusMenu::items(state)) {
    if (item.action == StatusMenu::Action::separator) {
      m_menu.addSeparator();
      continue;
    }
    QAction* action = m_menu.addAction(QString::fromStdString(item.title));
    action->setEnabled(item.enabled);
    if (!item.shortcut.empty()) action->setShortcut(QKeySequence(QString::fromStdString(item.shortcut)));
    StatusMenu::Action what = item.action;
    QObject::connect(action, &QAction::triggered, [this, what] { m_hooks.run(what); });
  }
  std::vector<MainModel::ShellItem> carried;
  m_carried.clear();
  if (!m_tray) {
    for (const auto& item : StatusMenu::windowItems(state)) {
      carried.push_back({item.action == StatusMenu::Action::separator ? std::string() : item.title, item.enabled});
      m_carried.push_back(item.action);
    }
  }
  m_hooks.carry(std::move(carried));
}

void TrayMenu::followTray(bool present) {
  if (present && !m_tray) {
    m_tray = std::make_unique<QSystemTrayIcon>();
    m_tray->setIcon(m_icon);
    m_tray->setToolTip("Vuro");
    m_tray->setContextMenu(&m_menu);
    m_tray->show();
    Log::write("tray host present");
  } else if (!present && m_tray) {
    m_tray.reset();
    Log::write("no tray host: the window carries the menu");
  }
  rebuild();
}

void TrayMenu::setIcon(QIcon icon) {
  m_icon = std::move(icon);
  if (m_tray) m_tray->setIcon(m_icon);
}

void TrayMenu::chooseCarried(std::size_t index) {
  if (index < m_carried.size()) m_hooks.run(m_carried[index]);
}

}  // namespace vuro
