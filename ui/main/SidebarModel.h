#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

#include "core/Signal.h"
#include "ui/kit/WindowBinding.h"
#include "ui/kit/WindowContext.h"

namespace vuro {

class SetupModel;
class Timeline;

// The sidebar's state: the selected item, the setup checklist over a permission model of its
// own (polled once a second while `watching`), the recording badge and the account row.
// Made by the sidebar itself, so its poll and its clock end with it.
class SidebarModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(vuro::WindowContext* window READ window WRITE setWindow NOTIFY windowChanged)
  // Set while the sidebar is on screen: the permissions are polled only then.
  Q_PROPERTY(bool watching READ watching WRITE setWatching NOTIFY watchingChanged)
  // The selected item: 0 Dictation (also with no section), 1 Notes, 2 Dictionary, 3 Settings.
  Q_PROPERTY(int section READ section NOTIFY sectionChanged)
  Q_PROPERTY(QStringList stepTitles READ stepTitles CONSTANT)
  Q_PROPERTY(QVariantList stepsDone READ stepsDone NOTIFY stepsChanged)
  Q_PROPERTY(int doneCount READ doneCount NOTIFY stepsChanged)
  Q_PROPERTY(bool showChecklist READ showChecklist NOTIFY stepsChanged)
  Q_PROPERTY(bool recording READ recording NOTIFY recordingChanged)
  Q_PROPERTY(QString clock READ clock NOTIFY clockChanged)
  Q_PROPERTY(bool signedIn READ signedIn NOTIFY accountChanged)
  Q_PROPERTY(QString email READ email NOTIFY accountChanged)
  Q_PROPERTY(QString initial READ initial NOTIFY accountChanged)
  // The tray menu's items while there is no tray: [{title, enabled, separator}]; empty while
  // a tray shows them.
  Q_PROPERTY(QVariantList shellItems READ shellItems NOTIFY shellItemsChanged)

 public:
  enum Step { microphone, accessibility, signIn, dictate, recordNote };
  Q_ENUM(Step)
  static constexpr int kSteps = 5;

  explicit SidebarModel(QObject* parent = nullptr);
  ~SidebarModel() override;

  WindowContext* window() const { return m_window; }
  void setWindow(WindowContext* window);
  bool watching() const { return m_watching; }
  void setWatching(bool watching);
  int section() const { return m_section; }
  QStringList stepTitles() const;
  QVariantList stepsDone() const;
  bool stepDone(int step) const { return step >= 0 && step < kSteps && m_done[step]; }
  int doneCount() const;
  bool showChecklist() const { return doneCount() < kSteps; }
  bool recording() const { return m_recording; }
  QString clock() const { return m_clock; }
  bool signedIn() const { return m_email.has_value(); }
  QString email() const { return m_email.value_or(QString()); }
  QString initial() const { return initialOf(email()); }
  SetupModel* access() const { return m_access.get(); }

  Q_INVOKABLE void select(int section);
  // A step's action; a done step does nothing.
  Q_INVOKABLE void pressStep(int step);
  // The badge: the Notes section with the recorded note open.
  Q_INVOKABLE void openRecording();
  QVariantList shellItems() const { return m_shellItems; }
  // The tray menu's items are read afresh before their menu opens, then one is chosen.
  Q_INVOKABLE void openingShellMenu();
  Q_INVOKABLE void chooseShellItem(int index);

  // The avatar's letter: the first user-perceived character, upper-cased.
  static QString initialOf(const QString& email);

 Q_SIGNALS:
  void windowChanged();
  void watchingChanged();
  void sectionChanged();
  void stepsChanged();
  void recordingChanged();
  void clockChanged();
  void accountChanged();
  void shellItemsChanged();

 private:
  // What the model follows of a window bound to it.
  void bind(WindowContext& window);
  void detach();
  void updateSteps();
  void updateRecording();
  void updateClock();

  WindowBinding m_window;
  std::unique_ptr<SetupModel> m_access;
  std::unique_ptr<Timeline> m_badge;
  bool m_watching = false;
  int m_section = 0;
  bool m_done[kSteps] = {};
  bool m_recording = false;
  QString m_clock;
  std::optional<QString> m_email;
  QVariantList m_shellItems;
  Subscription m_shellWatch;
  Subscription m_sectionWatch, m_noteWatch, m_startWatch, m_historyWatch, m_notesWatch, m_accountWatch,
      m_accessWatch;
};

}  // namespace vuro
