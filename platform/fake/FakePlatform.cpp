#include "platform/fake/FakePlatform.h"

namespace vuro {

FakePlatform makeFakePlatform(Executor& executor) {
  FakePlatform fake;
  fake.platform.audio = std::make_unique<FakeAudioEngine>(executor);
  fake.platform.speech = std::make_unique<FakeSpeechRecognizer>();
  fake.platform.audioFiles = std::make_unique<FakeAudioFileReader>();
  fake.platform.aacWriter = fake.aacWriters.factory();
  fake.platform.device = std::make_unique<FakeDeviceIdentity>();
  fake.platform.keys = std::make_unique<FakeKeyMonitor>(executor);
  fake.platform.keySynth = std::make_unique<FakeKeySynth>();
  fake.platform.accessibility = std::make_unique<FakeAccessibility>(executor);
  fake.platform.clipboard = std::make_unique<FakeClipboard>();
  fake.platform.calendar = std::make_unique<FakeCalendar>(executor);
  fake.platform.notifications = std::make_unique<FakeNotifications>(executor);
  fake.platform.urls = std::make_unique<FakeUrlOpener>();
  fake.platform.loginItem = std::make_unique<FakeLoginItem>();
  fake.platform.trayHost = std::make_unique<FakeTrayHost>();
  fake.platform.fileWatcher = std::make_unique<FakeFileWatcher>(executor);
  return fake;
}

}  // namespace vuro
