#include "ui/settings/SettingsModel.h"

#include <array>
#include <string_view>

#include "core/AccountStore.h"
#include "core/HotkeyKey.h"
#include "core/Services.h"
#include "platform/Platform.h"
#include "ui/kit/WindowContext.h"
#include "ui/model/MainModel.h"
#include "ui/model/SetupModel.h"

namespace vuro {
namespace {

// The stored values behind each picker's options, in the options' order.
constexpr std::array<std::string_view, 2> kMicrophones{"auto", "system"};
constexpr std::array<std::string_view, 2> kSpeech{"cloud", "mac"};

template <std::size_t N>
int indexOf(const std::array<std::string_view, N>& values, const std::string& stored) {
  for (std::size_t i = 0; i < N; ++i)
    if (values[i] == stored) return static_cast<int>(i);
  return -1;
}

template <std::size_t N>
const std::string_view* valueAt(const std::array<std::string_view, N>& values, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= N) return nullptr;
  return &values[static_cast<std::size_t>(index)];
}

// Every key a picker knows, in its order; only those this desktop can see are offered.
constexpr std::array<SettingsModel::KeyOption, 3> kAllHotkeys{
    {{"rightOption", "Right Alt"}, {"rightCommand", "Right Super"}, {"fn", "Fn"}}};
constexpr std::array<SettingsModel::KeyOption, 4> kAllCommandHotkeys{
    {{"rightCommand", "Right Super"}, {"rightOption", "Right Alt"}, {"fn", "Fn"}, {"off", "Off"}}};

template <std::size_t N>
std::vector<SettingsModel::KeyOption> offered(const std::array<SettingsModel::KeyOption, N>& all, KeyMonitor* keys) {
  std::vector<SettingsModel::KeyOption> out;
  for (const auto& option : all) {
    auto key = hotkeyKeyFromRaw(option.value);
    if (!key || !keys || keys->canSee(*key)) out.push_back(option);
  }
  return out;
}

int indexIn(const std::vector<SettingsModel::KeyOption>& options, const std::string& stored) {
  for (std::size_t i = 0; i < options.size(); ++i)
    if (options[i].value == stored) return static_cast<int>(i);
  return -1;
}

QStringList labelsOf(const std::vector<SettingsModel::KeyOption>& options) {
  QStringList out;
  for (const auto& option : options) out << QString::fromUtf8(option.label);
  return out;
}

// The stored key as its picker names it, even when it is not offered here.
template <std::size_t N>
QString labelOf(const std::array<SettingsModel::KeyOption, N>& all, const std::string& stored) {
  for (const auto& option : all)
    if (option.value == stored) return QString::fromUtf8(option.label);
  return QString::fromStdString(stored);
}

// A stored key this desktop never reports: which of the offered keys to choose instead.
QString unseenNote(const std::string& stored, const std::vector<SettingsModel::KeyOption>& options, KeyMonitor* keys) {
  auto key = hotkeyKeyFromRaw(stored);
  if (!key || !keys || keys->canSee(*key)) return {};
  QStringList others;
  for (const auto& option : options)
    if (hotkeyKeyFromRaw(option.value)) others << QString::fromUtf8(option.label);
  QString note = labelOf(kAllHotkeys, stored) + QStringLiteral(" cannot be seen on this desktop.");
  if (others.isEmpty()) return note;
  return note + QStringLiteral(" Choose ") + others.join(QStringLiteral(" or ")) + QStringLiteral(".");
}

}  // namespace

SettingsModel::SettingsModel(QObject* parent)
    : QObject(parent),
      m_window(*this, {.release = [this] { detach(); },
                       .bind = [this](WindowContext& window) { bind(window); },
                       .refresh =
                           [this] {
                             // The keys offered are the ones the bound desktop can see.
                             m_hotkeys = offered(kAllHotkeys, keys());
                             m_commandHotkeys = offered(kAllCommandHotkeys, keys());
                             readConfig();
                             readError();
                             Q_EMIT permissionsReadyChanged();
                           },
                       .changed = [this] { Q_EMIT windowChanged(); }}),
      m_hotkeys(offered(kAllHotkeys, nullptr)),
      m_commandHotkeys(offered(kAllCommandHotkeys, nullptr)) {}

SettingsModel::~SettingsModel() { detach(); }

QStringList SettingsModel::hotkeyLabels() const { return labelsOf(m_hotkeys); }
QStringList SettingsModel::commandHotkeyLabels() const { return labelsOf(m_commandHotkeys); }
QString SettingsModel::hotkeyShown() const { return labelOf(kAllHotkeys, m_config.hotkey); }
QString SettingsModel::commandHotkeyShown() const { return labelOf(kAllCommandHotkeys, m_config.commandHotkey); }
QString SettingsModel::hotkeyUnseen() const { return unseenNote(m_config.hotkey, m_hotkeys, keys()); }
QString SettingsModel::commandHotkeyUnseen() const {
  return unseenNote(m_config.commandHotkey, m_commandHotkeys, keys());
}

KeyMonitor* SettingsModel::keys() const { return m_window ? m_window->platform().keys.get() : nullptr; }
QStringList SettingsModel::microphoneLabels() {
  return {"This computer's own when Bluetooth headphones are the default", "Whatever the system uses"};
}
QStringList SettingsModel::speechLabels() { return {"Cloud: Bulgarian and English", "On this computer: English only"}; }

int SettingsModel::hotkeyIndex() const { return indexIn(m_hotkeys, m_config.hotkey); }
int SettingsModel::commandHotkeyIndex() const { return indexIn(m_commandHotkeys, m_config.commandHotkey); }
int SettingsModel::microphoneIndex() const { return indexOf(kMicrophones, m_config.microphone); }
int SettingsModel::speechIndex() const { return indexOf(kSpeech, m_config.speech); }

bool SettingsModel::watching() const { return m_permissions && m_permissions->watching(); }

void SettingsModel::detach() {
  m_configSub.reset();
  m_errorSub.reset();
  m_accountSub.reset();
  m_permissionsSub.reset();
  if (m_permissions) m_permissions->stopWatching();
  m_permissions.reset();
}

void SettingsModel::setWindow(WindowContext* window) { m_window.set(window); }

void SettingsModel::bind(WindowContext& window) {
  MainModel& model = window.model();
  m_configSub = model.settings().subscribeChanges([this](const Config&) { readConfig(); });
  m_errorSub = model.configError.subscribeChanges([this](const std::optional<std::string>&) { readError(); });
  m_accountSub = window.services().account().subscribeAccount([this](const std::optional<Account>& account) {
    m_signedInAccount = account.has_value();
    updateOnDevice();
  });
  Platform& platform = window.platform();
  UrlOpener* urls = platform.urls.get();
  m_permissions = std::make_unique<SetupModel>(
      window.executor(), *platform.audio, *platform.accessibility, window.services().settings(),
      [urls](std::vector<std::vector<std::string>> candidates) { return urls->openProgram(std::move(candidates)); });
  m_permissionsSub = m_permissions->state.subscribeChanges([this](const SetupModel::State&) {
    bool ready = m_permissions->ready();
    if (ready == m_permissionsReady) return;
    m_permissionsReady = ready;
    Q_EMIT permissionsReadyChanged();
  });
  m_permissionsReady = m_permissions->ready();
  if (m_shown) cameOnScreen();
}

void SettingsModel::setShown(bool shown) {
  if (m_shown == shown) return;
  m_shown = shown;
  if (shown)
    cameOnScreen();
  else if (m_permissions)
    m_permissions->stopWatching();
  Q_EMIT shownChanged();
}

void SettingsModel::cameOnScreen() {
  if (!m_window) return;
  // The file as it is now, without writing it back.
  m_window->model().reloadConfig();
  if (m_permissions) m_permissions->startWatching();
}

void SettingsModel::readConfig() {
  m_config = m_window ? m_window->model().config() : Config{};
  updateOnDevice();
  Q_EMIT configChanged();
}

void SettingsModel::readError() {
  QString error;
  if (m_window) {
    if (const auto& e = m_window->model().configError.get()) error = qt(*e);
  }
  if (error == m_configError) return;
  m_configError = error;
  Q_EMIT configErrorChanged();
}

void SettingsModel::updateOnDevice() {
  bool show = m_config.speech == "mac" || !m_signedInAccount;
  if (show == m_showOnDevice) return;
  m_showOnDevice = show;
  Q_EMIT showOnDeviceChanged();
}

void SettingsModel::change(const std::function<void(Config&)>& edit) {
  if (m_window) {
    Config next = m_window->model().config();
    edit(next);
    if (!(next == m_window->model().config())) m_window->model().setConfig(std::move(next));
  }
  // Whatever the model kept, the controls show it again (a refused change included).
  readConfig();
}

void SettingsModel::pickHotkey(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= m_hotkeys.size()) return;
  std::string value(m_hotkeys[static_cast<std::size_t>(index)].value);
  change([value](Config& c) { c.hotkey = value; });
}
void SettingsModel::pickCommandHotkey(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= m_commandHotkeys.size()) return;
  std::string value(m_commandHotkeys[static_cast<std::size_t>(index)].value);
  change([value](Config& c) { c.commandHotkey = value; });
}
void SettingsModel::pickMicrophone(int index) {
  if (auto value = valueAt(kMicrophones, index)) change([value](Config& c) { c.microphone = *value; });
}
void SettingsModel::pickSpeech(int index) {
  if (auto value = valueAt(kSpeech, index)) change([value](Config& c) { c.speech = *value; });
}
void SettingsModel::editLocale(const QString& text) {
  change([locale = text.toStdString()](Config& c) { c.locale = locale; });
}
void SettingsModel::toggleCleanup(bool on) {
  change([on](Config& c) { c.cleanup = on; });
}
void SettingsModel::toggleUseAppContext(bool on) {
  change([on](Config& c) { c.useAppContext = on; });
}
void SettingsModel::toggleRecordCallAudio(bool on) {
  change([on](Config& c) { c.recordCallAudio = on; });
}
void SettingsModel::toggleKeepHistory(bool on) {
  change([on](Config& c) { c.keepHistory = on; });
}
void SettingsModel::toggleMeetingReminders(bool on) {
  change([on](Config& c) { c.meetingReminders = on; });
}

void SettingsModel::checkPermissions() {
  if (m_window) m_window->model().showSetup();
}

}  // namespace vuro
