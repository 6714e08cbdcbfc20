#include "platform/fake/FakePlatform.h"

namespace vuro {

FakePlatform makeFakePlatform(Executor& executor) {
  auto audio = std::make_unique<FakeAudioEngine>(executor);
  auto speech = std::make_unique<FakeSpeechRecognizer>();
  auto audioFiles = std::make_unique<FakeAudioFileReader>();
  FakeAacFileWriters aacWriters;
  auto device = std::make_unique<FakeDeviceIdentity>();
  FakePlatform fake{Platform{}, *audio, *speech, *audioFiles, aacWriters, *device};
  fake.platform.audio = std::move(audio);
  fake.platform.speech = std::move(speech);
  fake.platform.audioFiles = std::move(audioFiles);
  fake.platform.aacWriter = aacWriters.factory();
  fake.platform.device = std::move(device);
  return fake;
}

}  // namespace vuro
