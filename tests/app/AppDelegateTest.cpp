#include "app/AppDelegate.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/AccountFile.h"
#include "core/Files.h"
#include "core/Log.h"
#include "core/Paths.h"
#include "core/async/ManualExecutor.h"
#include "dictation/Hotkey.h"
#include "platform/fake/FakePlatform.h"
#include "tests/support/Async.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ScriptedTransport.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestServices.h"
#include "tests/support/TextFile.h"

namespace vuro::testing {
namespace {

using namespace std::chrono_literals;
using Kind = AppDelegate::Phase::Kind;

// What the delegate showed, in order: "indicator listening", "flash <text>", "hide", ...
struct ShellRecord {
  std::vector<std::string> calls;
  bool permitted = true;
  int setups = 0;

  AppDelegate::Shell shell() {
    AppDelegate::Shell s;
    s.setIndicator = [this](AppDelegate::Indicator i) {
      calls.push_back(std::string("indicator ") +
                      (i == AppDelegate::Indicator::idle ? "idle" : i == AppDelegate::Indicator::listening ? "listening" : "working"));
    };
    s.showListening = [this](bool locked, bool command) {
      calls.push_back(std::string("listening") + (locked ? " locked" : "") + (command ? " command" : ""));
    };
    s.showText = [this](std::string text, bool) { calls.push_back("text " + text); };
    s.flash = [this](std::string text, double) { calls.push_back("flash " + text); };
    s.hide = [this] { calls.push_back("hide"); };
    s.showSetup = [this] { ++setups; };
    s.permitted = [this] { return permitted; };
    return s;
  }
  std::string last() const { return calls.empty() ? "" : calls.back(); }
};

class AppDelegateTest : public ::testing::Test {
 protected:
  AppDelegateTest() {
    transport->answer = R"({"text":"Cleaned up."})";
    auto& audio = fake.audio();
    audio.devicesAnswer.access = AudioAccess::granted;
    audio.devicesAnswer.sources = {FakeAudioEngine::source("mic", "usb", "microphone")};
    audio.devicesAnswer.defaultSource = "mic";
    FakeSpeechRecognizer::Script script;
    script.results = {"hello world"};
    fake.speech().setScript(script);
    writeConfig(R"({"speech": "mac", "cleanup": false})");
    services.load();
    std::filesystem::create_directories(paths::logFolder());
  }

  static Services::Options options(std::shared_ptr<ScriptedTransport> transport) {
    Services::Options o = testServices();
    o.transport = std::move(transport);
    return o;
  }

  // An edit of config.json, which the store reads again as its file watch makes it.
  void writeConfig(const std::string& text) {
    std::filesystem::create_directories(Config::directory());
    ASSERT_TRUE(files::writeAtomically(Config::file(), text).ok());
    services.settings().reload();
  }
  void signIn() {
    ASSERT_TRUE((AccountFile{"token", "ann@example.com"}).write().ok());
    services.account().load();
  }
  AppDelegate& delegate() {
    if (!m_delegate) m_delegate = std::make_unique<AppDelegate>(fake.platform, services, inserter, shell.shell());
    return *m_delegate;
  }
  void run() { executor.runUntilIdle(); }
  void waitIdle() {
    ASSERT_TRUE(runUntil(executor, [&] { return delegate().phase().kind == Kind::idle; }));
    run();
  }
  // Presses, speaks for `held` and lets go.
  void dictate(Duration held = 500ms, HotkeyKey key = HotkeyKey::rightOption) {
    delegate().pressed(key);
    ASSERT_TRUE(runUntil(executor, [&] { return fake.audio().capturing().size() == 1; }));
    fake.audio().deliverLevel(0.5f);
    run();
    executor.advanceBy(held);
    delegate().released(key);
  }
  std::string log() {
    Log::flush();
    return testing::readText(Log::file());
  }
  // A tap, then a second press within the double-tap window: a hands-free session.
  void doubleTap(HotkeyKey key, Duration gap = 100ms) {
    delegate().pressed(key);
    run();
    executor.advanceBy(100ms);
    delegate().released(key);
    executor.advanceBy(gap);
    delegate().pressed(key);
  }
  std::string pasted() {
    const std::string* text = fake.clipboard().content.find("text/plain");
    return text ? *text : "";
  }

  TempHome home;
  ManualExecutor executor;
  std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>();
  // Before the services: their workers, which may still be recognizing, stop first.
  FakePlatform fake = makeFakePlatform(executor);
  Services services{executor, options(transport)};
  Inserter inserter{executor, *fake.platform.clipboard, *fake.platform.keySynth};
  ShellRecord shell;
  std::unique_ptr<AppDelegate> m_delegate;
};

TEST_F(AppDelegateTest, AHistoryTheDiskRefusesIsShownAfterTheDictation) {
  {
    testing::FileSizeLimit full(0);
    dictate();
    waitIdle();
    // The entry is written on the workers, its refusal told from the queue.
    services.history().flush();
    run();
  }
  EXPECT_EQ(pasted(), "Hello world.");
  ASSERT_EQ(services.history().entries().size(), 1u);
  EXPECT_EQ(shell.last(), "flash Not saved in the history");
  dictate();
  waitIdle();
  services.history().flush();
  run();
  EXPECT_EQ(shell.last(), "hide");
  HistoryStore again(services.history().file());
  again.load();
  EXPECT_EQ(again.entries().size(), 2u);
}

TEST_F(AppDelegateTest, AHeldKeyDictatesOnThisComputerPastesLogsAndKeepsHistory) {
  dictate();
  EXPECT_EQ(delegate().phase().kind, Kind::working);
  waitIdle();
  EXPECT_EQ(fake.keySynth().pastes, 1);
  EXPECT_EQ(pasted(), "Hello world.");
  ASSERT_EQ(services.history().entries().size(), 1u);
  EXPECT_EQ(services.history().entries()[0].text, "Hello world.");
  EXPECT_NE(log().find("dictation how=mac chars=12>12 total_ms="), std::string::npos);
  EXPECT_NE(log().find(" app=editor\n"), std::string::npos);
  // The time from the release to the paste, step by step.
  EXPECT_TRUE(std::regex_search(
      log(), std::regex("paste parts finish_us=[0-9]+ snapshot_us=[0-9]+ save_us=[0-9]+ take_us=[0-9]+ keys_us=[0-9]+\n")))
      << log();
  EXPECT_EQ(shell.calls.front(), "indicator listening");
  EXPECT_EQ(shell.last(), "hide");
  EXPECT_TRUE(delegate().hasLastResult());
  EXPECT_TRUE(transport->sent().empty());  // clean-up is off
}

TEST_F(AppDelegateTest, HoldAndDoubleTapAreTimedOnTheExecutorsClock) {
  struct Row {
    Duration hold;
    Duration gap;  // from the tap's release to the next press
    bool locked;
  };
  const Row rows[] = {{299ms, 300ms, true}, {299ms, 449ms, true}, {299ms, 450ms, false}, {299ms, 500ms, false}};
  for (const auto& row : rows) {
    m_delegate.reset();
    delegate().pressed(HotkeyKey::rightOption);
    run();
    executor.advanceBy(row.hold);
    delegate().released(HotkeyKey::rightOption);
    EXPECT_EQ(delegate().phase().kind, Kind::idle);  // too short: silently dropped
    EXPECT_EQ(shell.last(), "hide");
    executor.advanceBy(row.gap);
    delegate().pressed(HotkeyKey::rightOption);
    EXPECT_EQ(delegate().phase().locked, row.locked) << row.gap.count();
    delegate().otherKey();
    run();
  }
  EXPECT_EQ(log().find("dictation"), std::string::npos);  // nothing logged
}

TEST_F(AppDelegateTest, AHandsFreeSessionIgnoresReleasesAndOtherKeysAndTheNextPressEndsIt) {
  doubleTap(HotkeyKey::rightOption, 300ms);
  ASSERT_TRUE(delegate().phase().locked);
  EXPECT_EQ(shell.last(), "listening locked");
  ASSERT_TRUE(runUntil(executor, [&] { return fake.audio().capturing().size() == 1; }));
  fake.audio().deliverLevel(0.5f);
  run();
  delegate().released(HotkeyKey::rightOption);
  delegate().otherKey();
  EXPECT_TRUE(delegate().phase().listening());
  executor.advanceBy(10s);
  delegate().pressed(HotkeyKey::rightCommand);  // either key ends it, once it is let go
  EXPECT_TRUE(delegate().phase().listening());
  delegate().released(HotkeyKey::rightCommand);
  EXPECT_EQ(delegate().phase().kind, Kind::working);
  waitIdle();
  EXPECT_EQ(pasted(), "Hello world.");
}

TEST_F(AppDelegateTest, AnotherKeyWhileHoldingCancelsAndForgetsTheTap) {
  doubleTap(HotkeyKey::rightOption);
  delegate().otherKey();  // a locked session ignores it
  EXPECT_TRUE(delegate().phase().listening());
  delegate().pressed(HotkeyKey::rightOption);
  delegate().released(HotkeyKey::rightOption);
  waitIdle();
  // Held, then another key: cancelled, and the next press is no double tap.
  delegate().pressed(HotkeyKey::rightOption);
  run();
  delegate().otherKey();
  EXPECT_EQ(delegate().phase().kind, Kind::idle);
  executor.advanceBy(100ms);
  delegate().pressed(HotkeyKey::rightOption);
  EXPECT_FALSE(delegate().phase().locked);
}

TEST_F(AppDelegateTest, AHandsFreeSessionEndsWhenTheEndingPressIsLetGoOrCutShort) {
  auto lock = [&] {
    doubleTap(HotkeyKey::rightOption);
    ASSERT_TRUE(delegate().phase().locked);
    ASSERT_TRUE(runUntil(executor, [&] { return fake.audio().capturing().size() == 1; }));
    fake.audio().deliverLevel(0.5f);
    run();
    delegate().released(HotkeyKey::rightOption);
  };
  lock();
  // Nothing is pasted while the ending key is down.
  delegate().pressed(HotkeyKey::rightOption);
  executor.advanceBy(1s);
  run();
  EXPECT_TRUE(delegate().phase().listening());
  EXPECT_EQ(pasted(), "");
  // The release of another watched key does not end it; the ending key's does.
  delegate().released(HotkeyKey::rightCommand);
  EXPECT_TRUE(delegate().phase().listening());
  delegate().released(HotkeyKey::rightOption);
  waitIdle();
  EXPECT_EQ(pasted(), "Hello world.");

  // A release that never comes (the key monitor restarted under the key) still ends it.
  executor.advanceBy(1s);
  lock();
  delegate().pressed(HotkeyKey::rightOption);
  delegate().otherKey();
  EXPECT_EQ(delegate().phase().kind, Kind::working);
  waitIdle();
}

TEST_F(AppDelegateTest, AMissingPermissionOpensTheSetupAndABrokenFileIsShown) {
  shell.permitted = false;
  delegate().pressed(HotkeyKey::rightOption);
  EXPECT_EQ(shell.setups, 1);
  EXPECT_EQ(delegate().phase().kind, Kind::idle);
  shell.permitted = true;
  writeConfig("{ broken");
  delegate().pressed(HotkeyKey::rightOption);
  EXPECT_EQ(delegate().phase().kind, Kind::idle);
  EXPECT_EQ(shell.last().rfind("flash config.json cannot be read", 0), 0u) << shell.last();
  // A voice command needs the account.
  writeConfig(R"({"speech": "mac"})");
  delegate().pressed(HotkeyKey::rightCommand);
  EXPECT_EQ(shell.last(), "flash Sign in to Vuro to use voice commands");
}

// Each press takes the settings as the store holds them then: a microphone chosen on the
// settings page between two dictations serves the very next one.
TEST_F(AppDelegateTest, EachPressTakesTheNewestMicrophoneChoice) {
  auto& audio = fake.audio();
  audio.devicesAnswer.sources = {FakeAudioEngine::source("headset", "bluetooth", "headset"),
                                 FakeAudioEngine::source("internal", "pci", "internal")};
  audio.devicesAnswer.defaultSource = "headset";
  for (const char* mode : {"auto", "system", "auto"}) {
    Config config = services.settings().config();
    config.microphone = mode;
    ASSERT_TRUE(services.settings().set(config).ok());
    delegate().pressed(HotkeyKey::rightOption);
    ASSERT_TRUE(runUntil(executor, [&] { return audio.capturing().size() == 1; })) << mode;
    // auto: the built-in microphone while a Bluetooth headset is the default input.
    EXPECT_EQ(audio.capturing().front(), std::string(mode) == "auto" ? "internal" : "headset") << mode;
    delegate().otherKey();
    waitIdle();
    ASSERT_TRUE(runUntil(executor, [&] { return audio.capturing().empty(); }));
  }
}

// The fields a dictation may speak into, as the accessibility layer shows them.
enum class Field { text, password, noApplication, noFocus, lateKind };

struct FieldCase {
  const char* name;
  Field field;
  bool secure;
};

const FieldCase kFields[] = {
    {"a text field", Field::text, false},
    {"a password field", Field::password, true},
    {"an application without accessibility", Field::noApplication, false},
    {"an application with no focused field", Field::noFocus, false},
    {"a field whose kind answers after the deadline", Field::lateKind, true},
};

void show(FakeFocusReader& reader, Field field) {
  reader.app = FrontApp{"Editor", "editor"};
  reader.focused = true;
  reader.password = field == Field::password;
  reader.answersLeft = 1000;
  if (field == Field::noApplication) reader.app.reset();
  if (field == Field::noFocus) reader.focused = false;
  // The application, the focus and the password check answer; the field's kind does not.
  if (field == Field::lateKind) reader.answersLeft = 3;
}

// A password field is never sent anywhere and leaves no trace, also when the app's text may
// not be read; an application that shows no field to the accessibility layer is an ordinary
// one (terminals and many other programs), while a field too slow to say its kind is not.
TEST_F(AppDelegateTest, APasswordFieldIsTypedButNeverSentOrKept) {
  signIn();
  for (bool appContext : {true, false}) {
    for (const auto& row : kFields) {
      std::string name = std::string(row.name) + (appContext ? " (reading the app)" : " (not reading the app)");
      writeConfig(std::string(R"({"speech": "mac", "cleanup": true, "useAppContext": )") +
                  (appContext ? "true" : "false") + "}");
      m_delegate.reset();
      show(fake.accessibility().reader, row.field);
      std::size_t sent = transport->sent().size();
      std::size_t kept = services.history().entries().size();
      dictate();
      waitIdle();
      EXPECT_EQ(transport->sent().size() - sent, row.secure ? 0u : 1u) << name;
      EXPECT_EQ(services.history().entries().size() - kept, row.secure ? 0u : 1u) << name;
      EXPECT_EQ(delegate().hasLastResult(), !row.secure) << name;
      EXPECT_EQ(pasted(), row.secure ? "Hello world." : "Cleaned up.") << name;
      std::string app = !appContext || row.field == Field::noApplication ? "-" : "editor";
      std::string line = log().substr(log().rfind("dictation how="));
      EXPECT_EQ(line.rfind("dictation how=mac", 0), 0u) << name << ": " << line;
      EXPECT_NE(line.find(" app=" + app + "\n"), std::string::npos) << name << ": " << line;
      if (!row.secure && row.field == Field::noApplication) {
        EXPECT_EQ(services.history().entries().front().appName, "") << name;
      }
    }
  }
}

// The same rule for a cloud dictation and its retry: a password field's recording is heard on
// this computer and never uploaded; any other recording goes to the service.
TEST_F(AppDelegateTest, TheCloudPathAndItsRetryKeepThePasswordRule) {
  signIn();
  transport->answer = R"({"text":"Hello there.","raw":"hello there","words":2})";
  fake.audioFiles().others = std::vector<float>(16000, 0.25f);  // what this computer hears
  for (bool appContext : {true, false}) {
    writeConfig(std::string(R"({"speech": "cloud", "useAppContext": )") + (appContext ? "true" : "false") + "}");
    for (const auto& row : kFields) {
      std::string name = std::string(row.name) + (appContext ? " (reading the app)" : " (not reading the app)");
      m_delegate.reset();
      show(fake.accessibility().reader, row.field);
      std::size_t sent = transport->sent().size();
      dictate();
      waitIdle();
      EXPECT_EQ(transport->sent().size() - sent, row.secure ? 0u : 1u) << name;
      std::string line = log().substr(log().rfind("dictation how="));
      EXPECT_EQ(line.rfind(row.secure ? "dictation how=secure" : "dictation how=cloud", 0), 0u) << name << ": " << line;

      // Kept for a retry while offline, then retried into the same kind of field.
      show(fake.accessibility().reader, Field::text);
      transport->script.push_back(Failure(ServerError::offline()));
      dictate();
      waitIdle();
      ASSERT_TRUE(delegate().retryAudio()) << name;
      show(fake.accessibility().reader, row.field);
      sent = transport->sent().size();
      delegate().retryLast();
      waitIdle();
      EXPECT_EQ(transport->sent().size() - sent, row.secure ? 0u : 1u) << name;
      line = log().substr(log().rfind("dictation how="));
      EXPECT_EQ(line.rfind(row.secure ? "dictation how=secure" : "dictation how=cloud", 0), 0u) << name << ": " << line;
      EXPECT_FALSE(delegate().retryAudio()) << name;
    }
  }
}

TEST_F(AppDelegateTest, APasteThatCannotBeDoneIsSaidSo) {
  fake.keySynth().failure = Failure::system("no keys");
  dictate();
  waitIdle();
  ASSERT_EQ(shell.last().rfind("flash ", 0), 0u) << shell.last();
  EXPECT_NE(shell.last(), "hide");
  EXPECT_EQ(pasted(), "Hello world.");  // left for the user to paste
  EXPECT_NE(log().find("note=1"), std::string::npos);
}

TEST_F(AppDelegateTest, ACloudRecordingKeptForRetryIsRetriedAndGoneAtQuit) {
  signIn();
  writeConfig(R"({"speech": "cloud"})");
  transport->script.push_back(Failure(ServerError::offline()));
  transport->script.push_back(Failure(ServerError::offline()));
  dictate();
  waitIdle();
  ASSERT_TRUE(delegate().retryAudio().has_value());
  std::filesystem::path kept = *delegate().retryAudio();
  EXPECT_TRUE(std::filesystem::exists(kept));
  EXPECT_EQ(shell.last(),
            "flash Vuro could not reach its server. Check the internet connection. The recording is kept: Retry "
            "Last Dictation in the menu.");
  EXPECT_NE(log().find("dictation kept for retry total_ms="), std::string::npos);
  delegate().retryLast();
  EXPECT_EQ(shell.last(), "text Trying again");
  waitIdle();
  ASSERT_EQ(delegate().retryAudio(), kept);  // offline again: kept again, nothing deleted
  EXPECT_TRUE(std::filesystem::exists(kept));
  m_delegate.reset();
  EXPECT_FALSE(std::filesystem::exists(kept));
}

TEST_F(AppDelegateTest, CopyLastDictationPutsTheLastTextOnTheClipboard) {
  delegate().copyLastText();  // nothing yet
  EXPECT_TRUE(fake.clipboard().content.formats.empty());
  dictate();
  waitIdle();
  executor.advanceBy(1s);  // the user's clipboard is back
  delegate().copyLastText();
  EXPECT_EQ(pasted(), "Hello world.");
}


TEST_F(AppDelegateTest, CloudDictationSendsTheRecordingAndASilentOneIsDropped) {
  signIn();
  writeConfig(R"({"speech": "cloud"})");
  transport->answer = R"({"text":"Hello there.","raw":"hello there","words":2})";
  dictate();
  waitIdle();
  EXPECT_EQ(pasted(), "Hello there.");
  ASSERT_EQ(services.history().entries().size(), 1u);
  EXPECT_EQ(services.history().entries()[0].raw, "hello there");
  EXPECT_NE(log().find("dictation how=cloud chars=11>12 total_ms="), std::string::npos);
  EXPECT_EQ(transport->sent().size(), 1u);

  // Under the floor: nothing is sent and the file is gone.
  delegate().pressed(HotkeyKey::rightOption);
  ASSERT_TRUE(runUntil(executor, [&] { return fake.audio().capturing().size() == 1; }));
  fake.audio().deliverLevel(0.0001f);
  run();
  executor.advanceBy(1s);
  delegate().released(HotkeyKey::rightOption);
  waitIdle();
  EXPECT_EQ(transport->sent().size(), 1u);
  EXPECT_NE(log().find("dictation empty cloud "), std::string::npos);
  EXPECT_NE(shell.last().find("is very quiet: nothing heard"), std::string::npos) << shell.last();
}

TEST_F(AppDelegateTest, AVoiceCommandWithoutASelectionIsRefusedWhileTheKeyIsHeld) {
  signIn();
  delegate().pressed(HotkeyKey::rightCommand);
  EXPECT_EQ(shell.last(), "listening command");
  run();
  executor.advanceBy(299ms);
  EXPECT_TRUE(delegate().phase().listening());
  executor.advanceBy(1ms);
  ASSERT_TRUE(runUntil(executor, [&] { return delegate().phase().kind == Kind::idle; }));
  EXPECT_EQ(shell.last(), "flash Select text before you speak a command");
  delegate().released(HotkeyKey::rightCommand);  // nothing more
  EXPECT_EQ(shell.last(), "flash Select text before you speak a command");
  EXPECT_TRUE(transport->sent().empty());
}

TEST_F(AppDelegateTest, AVoiceCommandReplacesTheSelectionKeepingItsEdges) {
  signIn();
  auto& reader = fake.accessibility().reader;
  reader.setValue("Say  old words  today");
  reader.span = TextSpan{3, 13};  // "  old words  "
  transport->answer = R"({"text":"new words","unchanged":false,"instruction":"make it new"})";
  dictate(500ms, HotkeyKey::rightCommand);
  waitIdle();
  EXPECT_EQ(pasted(), "  new words  ");
  ASSERT_EQ(services.history().entries().size(), 1u);
  EXPECT_EQ(services.history().entries()[0].kind, "command");
  EXPECT_EQ(services.history().entries()[0].raw, "make it new");
  EXPECT_NE(log().find("command chars=13>9 instruction_chars=11 server_ms="), std::string::npos) << log();
  EXPECT_NE(log().find(" app=editor result=replaced"), std::string::npos);
  EXPECT_EQ(shell.last(), "hide");
}


// The key monitor restarted while the key is held: the session ends, the microphone with it.
TEST_F(AppDelegateTest, RestartingTheKeyMonitorWhileAKeyIsHeldEndsTheSession) {
  Hotkey hotkey(executor, *fake.platform.keys, [this] { return delegate().config().watchedKeys(); });
  hotkey.onPress = [this](HotkeyKey key) { delegate().pressed(key); };
  hotkey.onRelease = [this](HotkeyKey key) { delegate().released(key); };
  hotkey.onOtherKey = [this] { delegate().otherKey(); };
  ASSERT_TRUE(hotkey.start().ok());
  fake.keys().down(KeyEvent::kRightAlt);
  ASSERT_TRUE(runUntil(executor, [&] { return fake.audio().capturing().size() == 1; }));
  EXPECT_TRUE(delegate().phase().listening());
  ASSERT_TRUE(hotkey.start().ok());
  ASSERT_TRUE(runUntil(executor, [&] { return fake.audio().capturing().empty(); }));
  EXPECT_EQ(delegate().phase().kind, Kind::idle);
}

TEST_F(AppDelegateTest, ServiceFailuresOfACloudDictation) {
  signIn();
  writeConfig(R"({"speech": "cloud"})");
  // The service heard the words but could not clean them up: typed as heard.
  transport->script.push_back(Failure(ServerError{ServerError::Case::upstream, "The clean-up failed.", "hello raw"}));
  dictate();
  waitIdle();
  EXPECT_EQ(pasted(), "hello raw");
  EXPECT_EQ(shell.last(), "flash Typed as heard. The clean-up failed.");
  EXPECT_NE(log().find("dictation how=cloud-raw chars=9>9 total_ms="), std::string::npos);
  EXPECT_FALSE(delegate().retryAudio());
  // Signed out: the recording is dropped, the account asked again, the message shown.
  transport->script.push_back(Failure(ServerError{ServerError::Case::signedOut, "Sign in again.", std::nullopt}));
  dictate();
  waitIdle();
  EXPECT_EQ(shell.last(), "flash Sign in again.");
  EXPECT_FALSE(delegate().retryAudio());
  ASSERT_TRUE(runUntil(executor, [&] { return transport->sent().size() == 3u; }));  // the account refresh
}

}  // namespace
}  // namespace vuro::testing
