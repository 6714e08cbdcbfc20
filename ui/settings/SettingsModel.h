#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "core/Config.h"
#include "core/Signal.h"
#include "ui/kit/WindowBinding.h"
#include "ui/kit/WindowContext.h"

namespace vuro {

class KeyMonitor;
class SetupModel;

// The settings page's controls over MainModel's config, and its permission check. Made by the
// page each time its section is chosen; each time the page comes on screen (`shown`, the
// window shown again included) it re-reads config.json, and its one-second permission poll
// runs only while the page is on screen. Controls change a setting only through the invokables, which the page calls on
// the user's own actions (activated, toggled, edited), so nothing else ever writes the file.
class SettingsModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(vuro::WindowContext* window READ window WRITE setWindow NOTIFY windowChanged)
  Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
  // Only the keys this desktop can see are offered.
  Q_PROPERTY(QStringList hotkeyLabels READ hotkeyLabels NOTIFY windowChanged)
  Q_PROPERTY(QStringList commandHotkeyLabels READ commandHotkeyLabels NOTIFY windowChanged)
  Q_PROPERTY(QStringList microphoneLabels READ microphoneLabels CONSTANT)
  Q_PROPERTY(QStringList speechLabels READ speechLabels CONSTANT)
  // -1 while the stored value is one no option names (a hand-edited file).
  Q_PROPERTY(int hotkeyIndex READ hotkeyIndex NOTIFY configChanged)
  Q_PROPERTY(int commandHotkeyIndex READ commandHotkeyIndex NOTIFY configChanged)
  Q_PROPERTY(int microphoneIndex READ microphoneIndex NOTIFY configChanged)
  Q_PROPERTY(int speechIndex READ speechIndex NOTIFY configChanged)
  Q_PROPERTY(QString hotkey READ hotkey NOTIFY configChanged)
  Q_PROPERTY(QString commandHotkey READ commandHotkey NOTIFY configChanged)
  // The stored key as the pickers name it, shown also while it is not offered.
  Q_PROPERTY(QString hotkeyShown READ hotkeyShown NOTIFY configChanged)
  Q_PROPERTY(QString commandHotkeyShown READ commandHotkeyShown NOTIFY configChanged)
  // A stored key this desktop cannot see, and which to choose; empty otherwise.
  Q_PROPERTY(QString hotkeyUnseen READ hotkeyUnseen NOTIFY configChanged)
  Q_PROPERTY(QString commandHotkeyUnseen READ commandHotkeyUnseen NOTIFY configChanged)
  Q_PROPERTY(QString microphone READ microphone NOTIFY configChanged)
  Q_PROPERTY(QString speech READ speech NOTIFY configChanged)
  Q_PROPERTY(QString locale READ locale NOTIFY configChanged)
  Q_PROPERTY(bool cleanup READ cleanup NOTIFY configChanged)
  Q_PROPERTY(bool useAppContext READ useAppContext NOTIFY configChanged)
  Q_PROPERTY(bool recordCallAudio READ recordCallAudio NOTIFY configChanged)
  Q_PROPERTY(bool keepHistory READ keepHistory NOTIFY configChanged)
  Q_PROPERTY(bool meetingReminders READ meetingReminders NOTIFY configChanged)
  Q_PROPERTY(bool sameKey READ sameKey NOTIFY configChanged)
  Q_PROPERTY(bool showOnDevice READ showOnDevice NOTIFY showOnDeviceChanged)
  Q_PROPERTY(QString configError READ configError NOTIFY configErrorChanged)
  Q_PROPERTY(bool permissionsReady READ permissionsReady NOTIFY permissionsReadyChanged)

 public:
  explicit SettingsModel(QObject* parent = nullptr);
  ~SettingsModel() override;

  WindowContext* window() const { return m_window; }
  void setWindow(WindowContext* window);
  // Whether the page is on screen; true until told otherwise.
  bool shown() const { return m_shown; }
  void setShown(bool shown);

  // A picker's option: its stored value and its label.
  struct KeyOption {
    std::string_view value;
    const char* label;
  };

  QStringList hotkeyLabels() const;
  QStringList commandHotkeyLabels() const;
  QString hotkeyShown() const;
  QString commandHotkeyShown() const;
  QString hotkeyUnseen() const;
  QString commandHotkeyUnseen() const;
  static QStringList microphoneLabels();
  static QStringList speechLabels();

  int hotkeyIndex() const;
  int commandHotkeyIndex() const;
  int microphoneIndex() const;
  int speechIndex() const;
  QString hotkey() const { return qt(m_config.hotkey); }
  QString commandHotkey() const { return qt(m_config.commandHotkey); }
  QString microphone() const { return qt(m_config.microphone); }
  QString speech() const { return qt(m_config.speech); }
  QString locale() const { return qt(m_config.locale); }
  bool cleanup() const { return m_config.cleanup; }
  bool useAppContext() const { return m_config.useAppContext; }
  bool recordCallAudio() const { return m_config.recordCallAudio; }
  bool keepHistory() const { return m_config.keepHistory; }
  bool meetingReminders() const { return m_config.meetingReminders; }
  bool sameKey() const { return m_config.commandHotkey == m_config.hotkey; }
  bool showOnDevice() const { return m_showOnDevice; }
  QString configError() const { return m_configError; }
  bool permissionsReady() const { return m_permissionsReady; }
  // The page's permission poll runs (tests).
  bool watching() const;

  // The user's own changes; an index no option has changes nothing.
  Q_INVOKABLE void pickHotkey(int index);
  Q_INVOKABLE void pickCommandHotkey(int index);
  Q_INVOKABLE void pickMicrophone(int index);
  Q_INVOKABLE void pickSpeech(int index);
  Q_INVOKABLE void editLocale(const QString& text);
  Q_INVOKABLE void toggleCleanup(bool on);
  Q_INVOKABLE void toggleUseAppContext(bool on);
  Q_INVOKABLE void toggleRecordCallAudio(bool on);
  Q_INVOKABLE void toggleKeepHistory(bool on);
  Q_INVOKABLE void toggleMeetingReminders(bool on);
  Q_INVOKABLE void checkPermissions();

 Q_SIGNALS:
  void windowChanged();
  void shownChanged();
  void configChanged();
  void showOnDeviceChanged();
  void configErrorChanged();
  void permissionsReadyChanged();

 private:
  // What the model follows of a window bound to it.
  void bind(WindowContext& window);
  static QString qt(const std::string& s) { return QString::fromStdString(s); }
  void detach();
  void cameOnScreen();
  void change(const std::function<void(Config&)>& edit);
  void readConfig();
  void readError();
  void updateOnDevice();
  KeyMonitor* keys() const;

  WindowBinding m_window;
  bool m_shown = true;
  std::vector<KeyOption> m_hotkeys;
  std::vector<KeyOption> m_commandHotkeys;
  Config m_config;
  QString m_configError;
  bool m_signedInAccount = false;
  bool m_showOnDevice = true;
  bool m_permissionsReady = false;
  std::unique_ptr<SetupModel> m_permissions;
  Subscription m_configSub;
  Subscription m_errorSub;
  Subscription m_accountSub;
  Subscription m_permissionsSub;
};

}  // namespace vuro
