#pragma once
#include "core/async/Executor.h"
#include "platform/Platform.h"
#include "platform/fake/FakeAacFileWriter.h"
#include "platform/fake/FakeAccessibility.h"
#include "platform/fake/FakeAudioEngine.h"
#include "platform/fake/FakeAudioFileReader.h"
#include "platform/fake/FakeCalendar.h"
#include "platform/fake/FakeClipboard.h"
#include "platform/fake/FakeDeviceIdentity.h"
#include "platform/fake/FakeFileWatcher.h"
#include "platform/fake/FakeKeyMonitor.h"
#include "platform/fake/FakeKeySynth.h"
#include "platform/fake/FakeLoginItem.h"
#include "platform/fake/FakeNotifications.h"
#include "platform/fake/FakeSpeechRecognizer.h"
#include "platform/fake/FakeTrayHost.h"
#include "platform/fake/FakeUrlOpener.h"

namespace vuro {

// The platform of a test: `platform` is handed to the code under test, the accessors reach
// each fake to script it.
struct FakePlatform {
  Platform platform;
  FakeAacFileWriters aacWriters;  // shares its record with platform.aacWriter

  FakeAudioEngine& audio() { return fake<FakeAudioEngine>(platform.audio); }
  FakeSpeechRecognizer& speech() { return fake<FakeSpeechRecognizer>(platform.speech); }
  FakeAudioFileReader& audioFiles() { return fake<FakeAudioFileReader>(platform.audioFiles); }
  FakeDeviceIdentity& device() { return fake<FakeDeviceIdentity>(platform.device); }
  FakeKeyMonitor& keys() { return fake<FakeKeyMonitor>(platform.keys); }
  FakeKeySynth& keySynth() { return fake<FakeKeySynth>(platform.keySynth); }
  FakeAccessibility& accessibility() { return fake<FakeAccessibility>(platform.accessibility); }
  FakeClipboard& clipboard() { return fake<FakeClipboard>(platform.clipboard); }
  FakeCalendar& calendar() { return fake<FakeCalendar>(platform.calendar); }
  FakeNotifications& notifications() { return fake<FakeNotifications>(platform.notifications); }
  FakeUrlOpener& urls() { return fake<FakeUrlOpener>(platform.urls); }
  FakeLoginItem& loginItem() { return fake<FakeLoginItem>(platform.loginItem); }
  FakeTrayHost& trayHost() { return fake<FakeTrayHost>(platform.trayHost); }
  FakeFileWatcher& fileWatcher() { return fake<FakeFileWatcher>(platform.fileWatcher); }

  template <class Fake, class Facility>
  static Fake& fake(const std::unique_ptr<Facility>& facility) {
    return static_cast<Fake&>(*facility);
  }
};

// In-memory doubles of every facility; asynchronous answers are posted to `executor`.
FakePlatform makeFakePlatform(Executor& executor);

}  // namespace vuro
