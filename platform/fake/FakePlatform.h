#pragma once
#include "core/async/Executor.h"
#include "platform/Platform.h"
#include "platform/fake/FakeAacFileWriter.h"
#include "platform/fake/FakeAudioEngine.h"
#include "platform/fake/FakeAudioFileReader.h"
#include "platform/fake/FakeDeviceIdentity.h"
#include "platform/fake/FakeSpeechRecognizer.h"

namespace vuro {

// The platform of a test, with a handle on each fake to script it. The handles point into
// `platform`, which owns the fakes; hand `platform` on by reference.
struct FakePlatform {
  Platform platform;
  FakeAudioEngine& audio;
  FakeSpeechRecognizer& speech;
  FakeAudioFileReader& audioFiles;
  FakeAacFileWriters aacWriters;
  FakeDeviceIdentity& device;
};

// In-memory doubles of every facility; asynchronous answers are posted to `executor`.
FakePlatform makeFakePlatform(Executor& executor);

}  // namespace vuro
