#include <QSignalSpy>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/Config.h"
#include "core/Json.h"
#include "notes/CalendarConsent.h"
#include "tests/support/TextFile.h"
#include "tests/ui/WindowFixture.h"
#include "ui/model/SetupModel.h"
#include "ui/settings/CalendarSettingsModel.h"
#include "ui/settings/GeneralSettingsModel.h"
#include "ui/settings/HistorySettingsModel.h"
#include "ui/settings/NotesServerModel.h"
#include "ui/settings/SettingsModel.h"

namespace vuro {
namespace {

namespace fs = std::filesystem;

using testing::readText;
using testing::writeText;
Json storedConfig() { return Json::parse(readText(Config::file())); }

class SettingsModelTest : public testing::WindowFixture {
 protected:
  // A hand-written file in a layout of its own: any rewrite would change its bytes.
  static constexpr const char* kHandWritten =
      "{\"hotkey\": \"fn\",   \"commandHotkey\": \"fn\", \"speech\": \"mac\", \"locale\": \"en-GB\"}";

  // The account store answers from the stand-in service on its workers.
  bool waitFor(const std::function<bool()>& done) {
    return testing::waitUntil(done, std::chrono::seconds(10), [&] {
      executor.runUntilIdle();
      executor.advanceBy(std::chrono::milliseconds(10));
    });
  }
  void show(SettingsModel& settings) {
    settings.setWindow(&window());
    executor.runUntilIdle();
  }
};

TEST_F(SettingsModelTest, ShowingThePageRereadsTheFileWithoutWritingIt) {
  writeText(Config::file(), kHandWritten);
  SettingsModel settings;
  QSignalSpy changed(&settings, &SettingsModel::configChanged);
  show(settings);
  EXPECT_EQ(settings.hotkeyIndex(), 2);
  EXPECT_EQ(settings.locale(), "en-GB");
  EXPECT_TRUE(settings.sameKey());
  EXPECT_EQ(readText(Config::file()), kHandWritten);

  // A second page over the same model, and a second reading of the same file, write nothing either.
  SettingsModel second;
  show(second);
  model().settings().reload();
  writeText(Config::file(), std::string(kHandWritten).replace(std::string(kHandWritten).find("en-GB"), 5, "de-DE"));
  model().reloadConfig();
  EXPECT_EQ(settings.locale(), "de-DE");
  EXPECT_NE(readText(Config::file()).find("\"hotkey\": \"fn\",   "), std::string::npos);
}

TEST_F(SettingsModelTest, AStoredValueNoPickerKnowsIsShownAndNeverWritten) {
  writeText(Config::file(), R"({"hotkey": "leftControl", "microphone": "usb", "speech": "robot"})");
  const std::string before = readText(Config::file());
  SettingsModel settings;
  show(settings);
  EXPECT_EQ(settings.hotkeyIndex(), -1);
  EXPECT_EQ(settings.hotkey(), "leftControl");
  EXPECT_EQ(settings.microphoneIndex(), -1);
  EXPECT_EQ(settings.speechIndex(), -1);
  settings.pickHotkey(7);  // no such option
  settings.pickHotkey(-1);
  EXPECT_EQ(readText(Config::file()), before);

  settings.pickHotkey(1);
  EXPECT_EQ(storedConfig()["hotkey"], "rightCommand");
  EXPECT_EQ(storedConfig()["microphone"], "usb");  // the other unknown values stay as stored
}

// Each control writes its field once; choosing what is already stored writes nothing.
TEST_F(SettingsModelTest, EveryControlWritesItsFieldOnTheUsersChangeOnly) {
  SettingsModel settings;
  show(settings);
  struct Case {
    const char* key;
    std::function<void()> change;
    Json stored;
  };
  const std::vector<Case> cases = {
      {"hotkey", [&] { settings.pickHotkey(2); }, "fn"},
      {"commandHotkey", [&] { settings.pickCommandHotkey(3); }, "off"},
      {"microphone", [&] { settings.pickMicrophone(1); }, "system"},
      {"speech", [&] { settings.pickSpeech(1); }, "mac"},
      {"locale", [&] { settings.editLocale(""); }, ""},
      {"cleanup", [&] { settings.toggleCleanup(false); }, false},
      {"useAppContext", [&] { settings.toggleUseAppContext(false); }, false},
      {"recordCallAudio", [&] { settings.toggleRecordCallAudio(false); }, false},
      {"keepHistory", [&] { settings.toggleKeepHistory(false); }, false},
      {"meetingReminders", [&] { settings.toggleMeetingReminders(false); }, false},
  };
  int sets = 0;
  Subscription counting = model().settings().subscribeChanges([&](const Config&) { ++sets; });
  for (const auto& c : cases) {
    QSignalSpy changed(&settings, &SettingsModel::configChanged);
    sets = 0;
    c.change();
    EXPECT_EQ(sets, 1) << c.key;  // one new record, written whole once
    EXPECT_EQ(storedConfig()[c.key], c.stored) << c.key;
    EXPECT_GE(changed.count(), 1) << c.key;
    // The same choice again: the file is not written (a removed file stays removed).
    fs::remove(Config::file());
    c.change();
    EXPECT_FALSE(fs::exists(Config::file())) << c.key;
    ASSERT_TRUE(model().config().write());
  }
}

TEST_F(SettingsModelTest, TheSameKeyNoteAndTheOnDeviceGroupFollowTheSettingsAndTheAccount) {
  SettingsModel settings;
  show(settings);
  EXPECT_FALSE(settings.sameKey());
  settings.pickCommandHotkey(1);  // Right Alt, the dictation key
  EXPECT_TRUE(settings.sameKey());
  settings.pickCommandHotkey(3);  // Off
  EXPECT_FALSE(settings.sameKey());

  // Signed out: shown whatever the speech setting.
  EXPECT_TRUE(settings.showOnDevice());
  service.scriptSignIn("ann@example.com", "tok", 0, 0.01);
  services.account().startSignIn("ann@example.com");
  ASSERT_TRUE(waitFor([&] { return services.account().account().has_value(); }));
  EXPECT_FALSE(settings.showOnDevice());
  settings.pickSpeech(1);
  EXPECT_TRUE(settings.showOnDevice());
}

// A key this desktop never reports is not offered; stored already, it is named and the page
// says which keys to choose instead.
TEST_F(SettingsModelTest, OnlyKeysThisDesktopCanSeeAreOffered) {
  fake.keys().unseen = {HotkeyKey::fn};
  writeText(Config::file(), R"({"hotkey": "fn", "commandHotkey": "fn"})");
  SettingsModel settings;
  show(settings);
  EXPECT_EQ(settings.hotkeyLabels(), (QStringList{"Right Alt", "Right Super"}));
  EXPECT_EQ(settings.commandHotkeyLabels(), (QStringList{"Right Super", "Right Alt", "Off"}));
  EXPECT_EQ(settings.hotkeyIndex(), -1);
  EXPECT_EQ(settings.hotkeyShown(), "Fn");
  EXPECT_EQ(settings.commandHotkeyShown(), "Fn");
  EXPECT_EQ(settings.hotkeyUnseen(), "Fn cannot be seen on this desktop. Choose Right Alt or Right Super.");
  EXPECT_EQ(settings.commandHotkeyUnseen(), "Fn cannot be seen on this desktop. Choose Right Super or Right Alt.");

  // The options are the offered ones: the second is Right Super here, Off the third.
  settings.pickHotkey(1);
  settings.pickCommandHotkey(2);
  EXPECT_EQ(storedConfig()["hotkey"], "rightCommand");
  EXPECT_EQ(storedConfig()["commandHotkey"], "off");
  EXPECT_EQ(settings.hotkeyIndex(), 1);
  EXPECT_EQ(settings.hotkeyUnseen(), "");
  EXPECT_EQ(settings.commandHotkeyUnseen(), "");
  settings.pickHotkey(2);  // no third option here
  EXPECT_EQ(storedConfig()["hotkey"], "rightCommand");

  // A desktop that sees fn offers it.
  fake.keys().unseen.clear();
  SettingsModel everywhere;
  show(everywhere);
  EXPECT_EQ(everywhere.hotkeyLabels(), (QStringList{"Right Alt", "Right Super", "Fn"}));
  everywhere.pickHotkey(2);
  EXPECT_EQ(storedConfig()["hotkey"], "fn");
  EXPECT_EQ(everywhere.hotkeyUnseen(), "");
}

TEST_F(SettingsModelTest, AFailedWriteShowsTheErrorAndKeepsTheValue) {
  SettingsModel settings;
  show(settings);
  fs::remove(Config::file());
  fs::create_directories(Config::file());  // a folder where the file goes: the rename fails
  settings.toggleCleanup(false);
  EXPECT_FALSE(settings.cleanup());
  EXPECT_FALSE(settings.configError().isEmpty());
  fs::remove(Config::file());
  settings.toggleCleanup(true);
  EXPECT_TRUE(settings.configError().isEmpty());
}

TEST_F(SettingsModelTest, AConfigFileThatDidNotLoadIsKeptBeforeTheFirstChange) {
  const std::string broken = "{\"hotkey\": \"fn\", oops";
  writeText(Config::file(), broken);
  SettingsModel settings;
  show(settings);  // the reload shows the error and keeps the file
  EXPECT_TRUE(settings.configError().startsWith("config.json cannot be read: "));
  EXPECT_EQ(readText(Config::file()), broken);
  settings.toggleKeepHistory(false);
  EXPECT_EQ(readText(Config::unreadableFile()), broken);
  EXPECT_EQ(storedConfig()["keepHistory"], false);
  EXPECT_TRUE(settings.configError().isEmpty());
  // Later changes leave the kept file alone.
  writeText(Config::unreadableFile(), "older");
  settings.toggleKeepHistory(true);
  EXPECT_EQ(readText(Config::unreadableFile()), "older");
}

TEST_F(SettingsModelTest, ABrokenConfigFileIsKeptEvenWithoutThePage) {
  const Config before = services.settings().config();
  writeText(Config::file(), "[1, 2");
  services.settings().reload();  // as the file watch makes it
  Config changed = model().config();
  EXPECT_EQ(changed, before);  // the settings read last stay in use
  changed.locale = "bg-BG";
  model().setConfig(changed);
  EXPECT_EQ(readText(Config::unreadableFile()), "[1, 2");
  EXPECT_EQ(storedConfig()["locale"], "bg-BG");
}

TEST_F(SettingsModelTest, ThePermissionPollRunsWhileThePageIsShownAndEndsWithIt) {
  window();
  executor.runUntilIdle();
  const std::size_t before = executor.pending();  // the meetings' own day check
  for (int visit = 0; visit < 10; ++visit) {
    SettingsModel settings;
    NotesServerModel server;
    show(settings);
    server.setWindow(&window());
    server.copy("Copy command", "x");
    EXPECT_TRUE(settings.watching());
    executor.advanceBy(std::chrono::milliseconds(400));
  }
  EXPECT_EQ(executor.pending(), before);
}

TEST_F(SettingsModelTest, AHiddenPageStopsItsPollAndShownAgainRereadsTheFile) {
  writeText(Config::file(), kHandWritten);
  SettingsModel settings;
  show(settings);
  settings.setShown(false);  // the window closed on Settings
  EXPECT_FALSE(settings.watching());
  writeText(Config::file(), std::string(kHandWritten).replace(std::string(kHandWritten).find("en-GB"), 5, "de-DE"));
  executor.advanceBy(std::chrono::seconds(3));
  EXPECT_EQ(settings.locale(), "en-GB");
  settings.setShown(true);
  EXPECT_TRUE(settings.watching());
  EXPECT_EQ(settings.locale(), "de-DE");
  EXPECT_NE(readText(Config::file()).find("\"hotkey\": \"fn\",   "), std::string::npos);  // read, not written

  // A page made while the window is hidden neither polls nor reads until it is shown.
  SettingsModel hidden;
  hidden.setShown(false);
  show(hidden);
  EXPECT_FALSE(hidden.watching());
}

TEST_F(SettingsModelTest, ThePermissionsTextFollowsTheSetupModel) {
  fake.audio().devicesAnswer.access = AudioAccess::notAllowed;
  SettingsModel settings;
  show(settings);
  EXPECT_FALSE(settings.permissionsReady());
  fake.audio().devicesAnswer.access = AudioAccess::granted;
  AudioSource mic;
  mic.name = "mic";
  fake.audio().devicesAnswer.sources = {mic};
  fake.accessibility().isTrusted = true;
  executor.advanceBy(SetupModel::kPollInterval);
  executor.runUntilIdle();
  EXPECT_TRUE(settings.permissionsReady());
  int shown = 0;
  model().showSetup = [&] { ++shown; };
  settings.checkPermissions();
  EXPECT_EQ(shown, 1);
}

TEST_F(SettingsModelTest, OpenAtLoginShowsTheSystemsStateAfterEachAttempt) {
  GeneralSettingsModel general;
  fake.loginItem().on = true;
  general.setWindow(&window());
  EXPECT_TRUE(general.openAtLogin());

  QSignalSpy shown(&general, &GeneralSettingsModel::openAtLoginChanged);
  fake.loginItem().failNext = "The autostart folder is read-only";
  general.setOpenAtLogin(false);
  EXPECT_TRUE(general.openAtLogin());
  EXPECT_EQ(general.loginError(), "The autostart folder is read-only");
  EXPECT_GE(shown.count(), 1);  // the switch shows the refused change undone

  general.setOpenAtLogin(false);
  EXPECT_FALSE(general.openAtLogin());
  EXPECT_TRUE(general.loginError().isEmpty());

  // An entry the system leaves off: off, and no message.
  fake.loginItem().staysOff = true;
  general.setOpenAtLogin(true);
  EXPECT_FALSE(general.openAtLogin());
  EXPECT_TRUE(general.loginError().isEmpty());
}

TEST_F(SettingsModelTest, TheHistoryCountIsPlainAndClearingEmptiesTheStore) {
  HistorySettingsModel history;
  history.setWindow(&window());
  EXPECT_EQ(history.countText(), "0 dictations kept, up to 1000");
  for (int i = 0; i < 1000; ++i) {
    Dictation d;
    d.id = Uuid::random();
    d.text = "x";
    services.history().append(d);
  }
  EXPECT_EQ(history.countText(), "1000 dictations kept, up to 1000");
  EXPECT_EQ(history.confirmText(), "All 1000 kept dictations are removed from this computer.");
  // Turning keeping off changes no count.
  SettingsModel settings;
  show(settings);
  settings.toggleKeepHistory(false);
  EXPECT_EQ(history.count(), 1000);
  history.clear();
  EXPECT_EQ(history.count(), 0);
  EXPECT_TRUE(services.history().entries().empty());
  EXPECT_FALSE(fs::exists(services.history().file()));
}

TEST_F(SettingsModelTest, TheCalendarConnectsOnceAndAfterwardsOpensTheAccountsSettings) {
  model();
  executor.runUntilIdle();
  CalendarSettingsModel calendar;
  calendar.setWindow(&window());
  EXPECT_EQ(calendar.title(), "The system calendar");
  EXPECT_EQ(calendar.buttonText(), "Connect calendar");
  calendar.connectCalendar();
  executor.runUntilIdle();
  EXPECT_TRUE(CalendarConsent::given());
  EXPECT_TRUE(calendar.connected());
  EXPECT_EQ(calendar.title(), "Connected to the system calendar");
  EXPECT_EQ(calendar.buttonText(), "");

  meetings.access.set(CalendarAccess::denied);
  EXPECT_EQ(calendar.buttonText(), "Open the system settings");
  calendar.connectCalendar();
  ASSERT_EQ(fake.urls().programs.size(), 1u);
  EXPECT_EQ(fake.urls().programs[0], Meetings::accountSettings());
  EXPECT_EQ(calendar.openHint(), "");
  fake.urls().noProgram = true;
  calendar.connectCalendar();
  EXPECT_EQ(calendar.openHint(), CalendarSettingsModel::manualHint());

  QSignalSpy off(&calendar, &CalendarSettingsModel::notificationsOffChanged);
  meetings.notificationsOff.set(true);
  EXPECT_TRUE(calendar.notificationsOff());
  EXPECT_EQ(off.count(), 1);
}

}  // namespace
}  // namespace vuro
