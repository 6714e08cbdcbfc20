#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/async/TaskScope.h"
#include "notes/CalendarSource.h"
#include "notes/Meetings.h"
#include "notes/SystemReminders.h"
#include "ui/model/MainModel.h"
#include "ui/kit/DisplayFormats.h"

class QQmlEngine;
class QQuickItem;
class QQuickWindow;

namespace vuro {

class Executor;
class Services;
class WindowContext;
struct Platform;

// The owner of the main window and of its one model: the meetings and the model are made
// with it, the window on its first show, and kept (closing only hides it, with its state).
// Its frame is remembered across launches in a small file of the data folder.
class MainWindow {
 public:
  // The references outlive the window's owner.
  MainWindow(Executor& executor, Services& services, Platform& platform);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  MainModel& model() { return m_model; }
  // What every page of Vuro's windows is handed (the setup window's too); made on first use.
  WindowContext& context();
  // With a section, that section becomes the selected one; then the window comes forward
  // and the account is refreshed, unless the launch's refresh is still out: its answer is
  // this show's too, rather than a second request for the same record at once.
  void show(std::optional<MainModel::Section> section = std::nullopt);
  // The launch's refresh of the account.
  void refreshAtLaunch();
  bool visible() const;
  // Stops the recording note (the menu's stop asks for the summary, a quit does not) and then
  // calls `then`. One stop at a time: a second waits for the running one, so the run is saved
  // once and never replaced by the empty run a second stop would find.
  void stopNote(bool summarize, std::function<void()> then = [] {});
  bool stopping() const { return m_stopping; }
  // Vuro came to the front (one of its windows became active, or the tray menu opened):
  // today's meetings are read again, as the calendar may have changed meanwhile.
  void applicationBecameActive();
  // Ctrl+Q in the window ends the program the same way as the menu. The window's other keys:
  // Ctrl+, shows the settings, Ctrl+H and Ctrl+W hide the window, Ctrl+M minimizes it.
  std::function<void()> onQuit = [] {};

  // The file of the remembered frame.
  static std::filesystem::path frameFile();

 private:
  void build();
  void saveFrame();
  void stopped();

  Executor& m_executor;
  Services& m_services;
  Platform& m_platform;
  CalendarSource m_source;
  SystemReminders m_reminders;
  Meetings m_meetings;
  MainModel m_model;
  DisplayFormats m_formats;
  std::unique_ptr<WindowContext> m_context;
  std::unique_ptr<QQmlEngine> m_engine;
  std::unique_ptr<QQuickWindow> m_window;
  QQuickItem* m_view = nullptr;
  bool m_stopping = false;
  bool m_launchRefreshOut = false;
  std::vector<std::function<void()>> m_afterStop;
  TaskScope m_scope;  // last: its frames use the members above
};

}  // namespace vuro
