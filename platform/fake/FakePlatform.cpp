#include "platform/fake/FakePlatform.h"

namespace vuro {

FakePlatform makeFakePlatform(Executor& executor) {
  FakePlatform fake;
  fake.platform.audio = std::make_unique<FakeAudioEngine>(executor);
  fake.platform.speech = std::make_unique<FakeSpeechRecognizer>();
  fake.platform.audioFiles = std::make_unique<FakeAudioFileReader>();
  fake.platform.aacWriter = fake.aacWriters.factory();
  fake.platform.device = std::make_unique<FakeDeviceIdentity>();
  return fake;
}

}  // namespace vuro
